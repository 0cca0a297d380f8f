// image/rgba.h: a picture of plain RGBA8 pixels.
#pragma once
#include <cstdint>
#include <vector>

namespace image {

// Rows from the top, 4 bytes a pixel (red, green, blue, alpha), no padding
// between rows.
struct Rgba {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes
};

}  // namespace image
