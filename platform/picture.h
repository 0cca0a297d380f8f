// platform/picture.h: what the display shows at this moment.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/vga.h"

namespace platform {

// The display's contents: width x height palette indices (the show's
// 320 x 200, or the frame size another program gave the display) and the 256
// colours they stand for, as 8-bit red, green, blue.
struct Screen {
    int width = vga::width;
    int height = vga::height;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(vga::video_bytes);
    std::array<uint8_t, 768> colours{};
    // A program's true-colour frame (red, green, blue per pixel), shown instead
    // of the pixels through the colours; empty when there is none.
    std::vector<uint8_t> rgb;
};

// A screen's pixels as red, green, blue bytes, row-major.
using Picture = std::vector<uint8_t>;

// Video memory seen through the DAC in mode 13h, at the display's frame size;
// black in text mode, whose characters the stand-in does not draw (the show's
// text goes to the terminal).
void capture_screen(Screen& out);

void to_picture(const Screen& screen, Picture& out);

}  // namespace platform
