// Turns the scene's names into text glTF accepts.
#include "scene/gltf/gltf_names.h"

#include <cctype>
#include <cstring>

namespace gltf_detail {

std::string utf8_name(const char* name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    const size_t n = std::strlen(name);
    bool valid = true;
    for (size_t i = 0; i < n && valid;) {
        const unsigned char c = p[i];
        const size_t len = c < 0x80         ? 1
                           : (c >> 5) == 6  ? 2
                           : (c >> 4) == 14 ? 3
                           : (c >> 3) == 30 ? 4
                                            : 0;
        if (len == 0 || i + len > n) {
            valid = false;
            break;
        }
        for (size_t k = 1; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) valid = false;
        if (len == 2 && c < 0xC2) valid = false;  // an overlong form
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
