// tools/scenetool/numbers.h: numbers read from the command line, one way for
// every command.
//
// Each takes the whole text (no blanks, no sign of "+", no hexadecimal) in the
// C locale's notation, whatever the user's locale, and refuses what does not
// fit its type or is not finite.
#pragma once
#include <cstdint>
#include <string_view>

namespace scenetool {

// A decimal number ("12", "-0.5", "1e3"), finite.
bool parse_number(std::string_view text, double* out);

// A whole number within int64_t.
bool parse_whole(std::string_view text, int64_t* out);

// Two numbers with `separator` between them ("4:3", "640x480"); each part by
// parse_number.
bool parse_number_pair(std::string_view text, char separator, double* first, double* second);

}  // namespace scenetool
