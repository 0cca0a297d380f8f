// platform/picture.h: what the display shows at this moment, as true colour.
#pragma once
#include <array>
#include <cstdint>

#include "platform/vga.h"

namespace platform {

// 320 x 200 pixels of red, green, blue bytes, row-major.
using Picture = std::array<uint8_t, vga::video_bytes * 3>;

// The DAC's 6-bit component as an 8-bit one: 0 stays 0 and 63 becomes 255.
constexpr uint8_t dac_to_8bit(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Video memory seen through the DAC in mode 13h; black in text mode, whose
// characters the stand-in does not draw (the show's text goes to the terminal).
void capture_picture(Picture& out);

}  // namespace platform
