// web/compat.h: what the C++ library of the web build's toolchain (Debian's
// emscripten 3.1.6) lacks of C++20, included ahead of every C++ file there.
#pragma once
#ifdef __cplusplus
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <version>
#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
#ifndef __cpp_lib_to_chars
// Floating-point text as <charconv> gives it, through the C library (whose
// locale is always "C" in WebAssembly).
namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    char text[128];
    const size_t n =
        size_t(last - first) < sizeof text - 1 ? size_t(last - first) : sizeof text - 1;
    std::memcpy(text, first, n);
    text[n] = '\0';
    // Neither a sign of "+" nor leading blanks are numbers to from_chars.
    if (n == 0 || text[0] == '+' || text[0] == ' ' || text[0] == '\t' || text[0] == '\n')
        return {first, errc::invalid_argument};
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return {first, errc::invalid_argument};
    value = v;
    return {first + (end - text), errc()};
}
// The shortest digits that read back as the same float, written in fixed or
// exponent notation, whichever is shorter (fixed on a tie), as to_chars does.
inline to_chars_result to_chars(char* first, char* last, float value) {
    char text[48];
    int n = 0;
    if (value != value || value - value != 0) {  // NaN and infinities
        n = std::snprintf(text, sizeof text, "%g", double(value));
    } else {
        char e[32];
        int precision = 1;
        for (; precision <= 9; ++precision) {
            std::snprintf(e, sizeof e, "%.*e", precision - 1, double(value));
            if (std::strtof(e, nullptr) == value) break;
        }
        // e holds [-]d[.ddd]e(+|-)XX: its digits and exponent.
        const char* p = e;
        std::string sign = *p == '-' ? "-" : "";
        if (*p == '-') ++p;
        std::string digits;
        for (; *p && *p != 'e'; ++p)
            if (*p != '.') digits += *p;
        const int exponent = std::atoi(p + 1);
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        std::string fixed;
        if (exponent >= 0 && digits.size() <= size_t(exponent) + 1) {
            // A whole number is written with all its digits, exact.
            char whole[48];
            std::snprintf(whole, sizeof whole, "%.0f", double(value < 0 ? -value : value));
            fixed = whole;
        } else if (exponent >= 0) {
            fixed =
                digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
        } else {
            fixed = "0." + std::string(size_t(-exponent - 1), '0') + digits;
        }
        char x[8];
        std::snprintf(x, sizeof x, "e%c%02d", exponent < 0 ? '-' : '+',
                      exponent < 0 ? -exponent : exponent);
        std::string scientific = digits.substr(0, 1);
        if (digits.size() > 1) scientific += "." + digits.substr(1);
        scientific += x;
        const std::string& shorter = scientific.size() < fixed.size() ? scientific : fixed;
        n = std::snprintf(text, sizeof text, "%s%s", sign.c_str(), shorter.c_str());
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, text, size_t(n));
    return {first + n, errc()};
}
}  // namespace std
#endif
#endif
