// Reads numbers from command-line text with std::from_chars: the same notation
// in every locale, and nothing of the text left unread.
#include "tools/scenetool/numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace scenetool {

// Turns whole pieces of text into numbers, refusing any that from_chars stops short of the end of,
// as with "12x". Results are stored only on success, so a caller's default survives a refusal.
bool parse_number(std::string_view text, double* out) {
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// A value beyond int64_t sets ec, and "12.5" stops at the point, so both are refused.
bool parse_whole(std::string_view text, int64_t* out) {
    int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, 10);
    if (text.empty() || ec != std::errc() || ptr != end) return false;
    *out = v;
    return true;
}

bool parse_number_pair(std::string_view text, char separator, double* first, double* second) {
    // Splits at the first separator: "4:3:2" leaves "3:2" as the second part, which parse_number
    // refuses.
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) return false;
    double a = 0, b = 0;
    if (!parse_number(text.substr(0, at), &a) || !parse_number(text.substr(at + 1), &b))
        return false;
    *first = a;
    *second = b;
    return true;
}

}  // namespace scenetool
