// image/png_write.h: PNG files made from pictures, through libpng.
//
// The one PNG writer of the project: the display's frames and screenshots, the
// viewer's pictures, the glTF export's maps, the asset maker's previews. A
// picture of palette indices is written as one, with its palette; an RGBA
// picture of 256 colours or fewer is written indexed too (with the alpha of each
// colour where any is not opaque), others as RGB when every alpha is 255 and as
// RGBA otherwise; an RGB picture likewise indexed or RGB. A decoder gets back exactly the pixels it
// was given.
#pragma once
#include <cstdint>
#include <vector>

#include "image/rgba.h"

namespace image {

// A picture of palette indices, as the display and the viewer hold it: rows
// from the top, one byte a pixel, and the 256 colours they stand for as 8-bit
// red, green, blue (768 bytes). Neither array is owned.
struct IndexedView {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = nullptr;
    const uint8_t* colours = nullptr;
};

// A true-colour picture: rows from the top, red, green, blue a pixel, no
// padding. Not owned.
struct RgbView {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = nullptr;
};

// The rows' filter before compression (PNG's filter types; `adaptive` lets
// libpng choose per row among all five).
enum class PngFilter { none, sub, up, average, paeth, adaptive };

struct PngOptions {
    // The shape of a pixel as pixels per unit across and down, for viewers that
    // honour it (the pHYs chunk; a 320 x 200 picture of a 4:3 screen counts 6
    // across for 5 down: its pixels are taller than wide). Equal numbers, the default, write no
    // chunk: square pixels.
    uint32_t across = 1;
    uint32_t down = 1;
    // zlib's level (0-9) and the filter. The defaults are the fastest that
    // keep the files small on the pictures we write (bench_image measures them):
    // a 1280 x 960 frame is written in less time than it takes to draw.
    int level = 1;
    PngFilter filter = PngFilter::none;
};

// The PNG of `picture` into `png`. False, with `png` empty, when the picture is
// empty or its arrays are missing or too short, or memory runs out.
bool encode_png(const IndexedView& picture, std::vector<uint8_t>* png,
                const PngOptions& options = {});
bool encode_png(const Rgba& picture, std::vector<uint8_t>* png, const PngOptions& options = {});
// Indexed when it has 256 colours or fewer, RGB otherwise.
bool encode_png(const RgbView& picture, std::vector<uint8_t>* png, const PngOptions& options = {});

}  // namespace image
