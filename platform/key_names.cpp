// Finds PC keys by name or hex code, and their make and break bytes, for --keys.
#include "platform/key_names.h"

#include <array>
#include <cctype>
#include <string>

namespace platform {

namespace {

// Turns the text of a key into a scan code, and a scan code into the bytes of a press or a
// release. A lookup lower-cases the text, searches a constant table and only then tries it as a
// hex make code. Several names may share one code, as enter and return do. The resulting key goes
// by value to the two byte builders, which add the prefix or the release bit; no call changes
// shared state.
struct Named {
    const char* name;
    ScanKey key;
};

// The names of scan code set 1, as printed on a US keyboard.
constexpr Named names[] = {
    {"esc", {0x01, false}},         {"escape", {0x01, false}},
    {"1", {0x02, false}},           {"2", {0x03, false}},
    {"3", {0x04, false}},           {"4", {0x05, false}},
    {"5", {0x06, false}},           {"6", {0x07, false}},
    {"7", {0x08, false}},           {"8", {0x09, false}},
    {"9", {0x0A, false}},           {"0", {0x0B, false}},
    {"minus", {0x0C, false}},       {"equals", {0x0D, false}},
    {"backspace", {0x0E, false}},   {"tab", {0x0F, false}},
    {"q", {0x10, false}},           {"w", {0x11, false}},
    {"e", {0x12, false}},           {"r", {0x13, false}},
    {"t", {0x14, false}},           {"y", {0x15, false}},
    {"u", {0x16, false}},           {"i", {0x17, false}},
    {"o", {0x18, false}},           {"p", {0x19, false}},
    {"leftbracket", {0x1A, false}}, {"rightbracket", {0x1B, false}},
    {"enter", {0x1C, false}},       {"return", {0x1C, false}},
    {"ctrl", {0x1D, false}},        {"lctrl", {0x1D, false}},
    {"a", {0x1E, false}},           {"s", {0x1F, false}},
    {"d", {0x20, false}},           {"f", {0x21, false}},
    {"g", {0x22, false}},           {"h", {0x23, false}},
    {"j", {0x24, false}},           {"k", {0x25, false}},
    {"l", {0x26, false}},           {"semicolon", {0x27, false}},
    {"apostrophe", {0x28, false}},  {"grave", {0x29, false}},
    {"shift", {0x2A, false}},       {"lshift", {0x2A, false}},
    {"backslash", {0x2B, false}},   {"z", {0x2C, false}},
    {"x", {0x2D, false}},           {"c", {0x2E, false}},
    {"v", {0x2F, false}},           {"b", {0x30, false}},
    {"n", {0x31, false}},           {"m", {0x32, false}},
    {"comma", {0x33, false}},       {"period", {0x34, false}},
    {"slash", {0x35, false}},       {"rshift", {0x36, false}},
    {"alt", {0x38, false}},         {"lalt", {0x38, false}},
    {"space", {0x39, false}},       {"capslock", {0x3A, false}},
    {"f1", {0x3B, false}},          {"f2", {0x3C, false}},
    {"f3", {0x3D, false}},          {"f4", {0x3E, false}},
    {"f5", {0x3F, false}},          {"f6", {0x40, false}},
    {"f7", {0x41, false}},          {"f8", {0x42, false}},
    {"f9", {0x43, false}},          {"f10", {0x44, false}},
    {"f11", {0x57, false}},         {"f12", {0x58, false}},
    {"rctrl", {0x1D, true}},        {"ralt", {0x38, true}},
    {"home", {0x47, true}},         {"up", {0x48, true}},
    {"pageup", {0x49, true}},       {"left", {0x4B, true}},
    {"right", {0x4D, true}},        {"end", {0x4F, true}},
    {"down", {0x50, true}},         {"pagedown", {0x51, true}},
    {"insert", {0x52, true}},       {"delete", {0x53, true}},
};

// Writes the key only on success. The result is never extended, so "0x48" gives the plain code
// 0x48, while the name "up" gives the same code with its prefix.
bool hex_code(std::string_view text, ScanKey* key) {
    // The length is tested first, so the reads of text[0] and text[1] stay in bounds. One or two
    // digits may follow the prefix, which keeps the value within 0xFF.
    if (text.size() < 3 || text.size() > 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    unsigned value = 0;
    for (char c : text.substr(2)) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        // For "0x1c" the value goes from 1 to 1 * 16 + 12 = 28, which is 0x1C, the enter key.
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : std::tolower(c) - 'a' + 10);
    }
    // A make code is below 0x80; the break code and the prefix are not keys.
    if (value == 0 || value >= 0x80) return false;
    *key = {static_cast<uint8_t>(value), false};
    return true;
}

}  // namespace

bool key_by_name(std::string_view name, ScanKey* key) {
    std::string lower(name);
    // The cast matters because a plain char may be negative, which std::tolower does not accept.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Names go before hex: "1" is the digit key with make code 0x02, not code 1.
    for (const Named& n : names) {
        if (lower == n.name) {
            *key = n.key;
            return true;
        }
    }
    return hex_code(lower, key);
}

std::vector<uint8_t> make_bytes(ScanKey key) {
    // The prefix must come first: "up" gives E0 48.
    if (key.extended) return {0xE0, key.make};
    return {key.make};
}

std::vector<uint8_t> break_bytes(ScanKey key) {
    // With a make code below 0x80, setting the top bit equals adding 0x80: 0x1C becomes 0x9C. The
    // prefix stays as it is, so releasing "up" gives E0 C8.
    uint8_t code = static_cast<uint8_t>(key.make | 0x80);
    if (key.extended) return {0xE0, code};
    return {code};
}

}  // namespace platform
