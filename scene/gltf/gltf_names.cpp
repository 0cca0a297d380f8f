// Turns the scene's names into text glTF accepts.
#include "scene/gltf/gltf_names.h"

#include <cctype>
#include <cstring>

namespace gltf_detail {

namespace {

// The length of the well-formed UTF-8 sequence at p[0 .. n), or 0 when there is
// none: no overlong forms, no surrogates (U+D800 to U+DFFF), nothing above
// U+10FFFF, as JSON text requires.
size_t sequence_length(const unsigned char* p, size_t n) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (n < len || p[1] < lo || p[1] > hi) return 0;
    for (size_t k = 2; k < len; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    return len;
}

}  // namespace

std::string utf8_name(const char* name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    const size_t n = std::strlen(name);
    bool valid = true;
    for (size_t i = 0; i < n && valid;) {
        const size_t len = sequence_length(p + i, n - i);
        valid = len > 0;
        i += len;
    }
    if (valid) return std::string(name, n);
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < 0x80) {
            out += static_cast<char>(p[i]);
        } else {
            out += static_cast<char>(0xC0 | (p[i] >> 6));
            out += static_cast<char>(0x80 | (p[i] & 0x3F));
        }
    }
    return out;
}

std::string uri_escape(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || std::strchr("-._~", c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace gltf_detail
