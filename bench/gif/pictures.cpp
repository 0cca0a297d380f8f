// Deterministic pictures for the decoding benchmark.
#include "bench/gif/pictures.h"

#include <algorithm>
#include <cmath>

namespace {

// The palette of dithered_photo: 8 reds x 8 greens x 4 blues.
constexpr int reds = 8, greens = 8, blues = 4;

// Computes test pictures from coordinates alone, without random numbers, so the same size gives
// the same pixels on each run. The photograph path evaluates a smooth colour field per pixel,
// rounds each channel to a level of a small colour cube and spreads the rounding error to
// neighbours not yet visited. Its palette order and its pixel index formula must agree. The drawn
// path paints layers in order, later ones covering earlier ones.
std::vector<uint8_t> cube_palette() {
    std::vector<uint8_t> palette;
    for (int r = 0; r < reds; ++r)
        for (int g = 0; g < greens; ++g)
            for (int b = 0; b < blues; ++b) {
                palette.push_back(uint8_t(r * 255 / (reds - 1)));
                palette.push_back(uint8_t(g * 255 / (greens - 1)));
                palette.push_back(uint8_t(b * 255 / (blues - 1)));
            }
    return palette;
}

// With 8 levels, 100 becomes 100 * 7 / 255 = 2.75 and so level 3. The clamp keeps the level inside
// the palette when diffused error carries a value outside 0..255.
int nearest_level(float value, int levels) {
    return std::clamp(int(std::lround(value * float(levels - 1) / 255.0f)), 0, levels - 1);
}

// A smooth colour field: sky gradient, a few shaded blobs, fine ripples.
void scene_colour(int x, int y, int width, int height, float rgb[3]) {
    const float u = float(x) / float(width), v = float(y) / float(height);
    float r = 60 + 150 * v, g = 90 + 100 * (1 - v), b = 200 - 120 * v;
    const float blobs[][5] = {
        {0.3f, 0.4f, 0.18f, 180, 40}, {0.7f, 0.6f, 0.25f, 40, 160}, {0.5f, 0.15f, 0.12f, 230, 210}};
    for (const auto& blob : blobs) {
        // The vertical distance is rescaled to units of the picture's width, which keeps the blobs
        // round at any aspect ratio. A radius of 0.25 is 80 pixels at width 320.
        const float d = std::hypot(u - blob[0], (v - blob[1]) * float(height) / float(width));
        // The weight is 1 at the centre and falls linearly to 0 at the radius, so pixels outside a
        // blob keep the gradient.
        const float w = std::max(0.0f, 1 - d / blob[2]);
        r += w * (blob[3] - r);
        g += w * (blob[4] - g);
        b += w * (128 - b) * 0.5f;
    }
    const float ripple = 12 * std::sin(float(x) * 0.21f + 3 * std::sin(float(y) * 0.05f));
    rgb[0] = r + ripple;
    rgb[1] = g + ripple * 0.7f;
    rgb[2] = b - ripple;
}

}  // namespace

BenchPicture dithered_photo(int width, int height) {
    BenchPicture picture{width, height, std::vector<uint8_t>(size_t(width) * size_t(height)),
                         cube_palette()};
    // Error rows of the diffusion: this row and the next, one pixel of margin.
    std::vector<float> error(size_t(2) * size_t(width + 2) * 3, 0.0f);
    const int levels[3] = {reds, greens, blues};
    for (int y = 0; y < height; ++y) {
        // The two rows swap roles by the parity of `y`: what was gathered in `below` is read as
        // `here` on the next line.
        float* here = &error[size_t(y % 2) * size_t(width + 2) * 3];
        float* below = &error[size_t((y + 1) % 2) * size_t(width + 2) * 3];
        // This row still holds the errors used up by the line above, so it must be cleared before
        // new ones are added.
        std::fill(below, below + size_t(width + 2) * 3, 0.0f);
        for (int x = 0; x < width; ++x) {
            float rgb[3];
            scene_colour(x, y, width, height, rgb);
            int level[3];
            for (int c = 0; c < 3; ++c) {
                // Slot `x + 1` belongs to pixel `x`. The margin lets the first pixel write
                // down-left to slot 0 and the last write right to slot `width + 1` without bounds
                // tests.
                const float wanted = rgb[c] + here[size_t(x + 1) * 3 + size_t(c)];
                level[c] = nearest_level(wanted, levels[c]);
                // Uses the same integer division as `cube_palette`, so the error is against the
                // colour really shown: wanted 100 gives level 3, shown as 109, error -9.
                const float err = wanted - float(level[c] * 255 / (levels[c] - 1));
                here[size_t(x + 2) * 3 + size_t(c)] += err * 7 / 16;
                below[size_t(x) * 3 + size_t(c)] += err * 3 / 16;
                below[size_t(x + 1) * 3 + size_t(c)] += err * 5 / 16;
                below[size_t(x + 2) * 3 + size_t(c)] += err * 1 / 16;
            }
            // Matches the palette's nesting, blue fastest: levels 3, 4, 2 give (3 * 8 + 4) * 4 + 2
            // = 114, and the highest levels give 255.
            picture.pixels[size_t(y) * size_t(width) + size_t(x)] =
                uint8_t((level[0] * greens + level[1]) * blues + level[2]);
        }
    }
    return picture;
}

BenchPicture drawn_art(int width, int height) {
    BenchPicture picture{width, height, std::vector<uint8_t>(size_t(width) * size_t(height)), {}};
    for (int i = 0; i < 256; ++i) {
        // Multiples of 4, as the show's pictures have (the DAC keeps 6 bits).
        picture.palette.push_back(uint8_t((i * 4) & 0xFC));
        picture.palette.push_back(uint8_t((i * 2) & 0xFC));
        picture.palette.push_back(uint8_t((255 - i) & 0xFC));
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Stays within 0..190, below the 255 used for glyphs.
            int colour = (y * 128 / height + x * 64 / width) & 255;  // background gradient
            const int dx = x - width / 3, dy = y - height / 4;
            // The radius is a fifth of the width, 64 pixels at width 320, where the shading runs
            // from 189 to 211.
            if (dx * dx + dy * dy < width * width / 25)
                colour = 200 + (dx + dy) / 8;  // shaded disc
            if (x > width / 2 && x < width * 7 / 8 && y % 100 > 20 && y % 100 < 60)
                colour = 150 + (x % 32 < 2 || y % 100 == 21 ? 10 : 0);  // framed panel
            // Rows of glyphs: 6 x 8 cells with a few strokes each.
            if (y % 100 >= 70 && y % 100 < 94 && x % 8 < 6) {
                // A number per cell stands in for a character: its low five bits choose which
                // pixel rows are lit, and column 2 is inverted. At x = 8, y = 72 the cell is 7 and
                // bit 0 is set, so the pixel is lit; at x = 10 it is not.
                const int cell = (x / 8) * 7 + (y % 100 - 70) / 8 * 13;
                if (((cell >> ((y % 8) % 5)) ^ (x % 8 == 2 ? 1 : 0)) & 1) colour = 255;
            }
            picture.pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(colour);
        }
    return picture;
}
