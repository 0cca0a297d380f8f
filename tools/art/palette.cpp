// Converts colours to the VGA DAC's 6-bit values and fills palettes from gradients.
#include "tools/art/palette.h"

#include <cmath>

namespace art {

namespace {

// Clamping first bounds the result to 0..63; rounding to nearest lets a value from to_rgb come
// back as the same step.
uint8_t to6(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 63.0f)); }

}  // namespace

Colour6 to_colour6(Rgb c) { return {to6(c.r), to6(c.g), to6(c.b)}; }

Rgb to_rgb(Colour6 c) { return {c.r / 63.0f, c.g / 63.0f, c.b / 63.0f}; }

void ramp(VgaPalette& p, int first, int count, const Gradient& g) {
    for (int i = 0; i < count; ++i) {
        // Dividing by count - 1 makes the last entry reach exactly 1: five entries get 0, 0.25,
        // 0.5, 0.75 and 1. A single entry takes the gradient's start.
        float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        p.entry[static_cast<size_t>(first + i)] = to_colour6(g(t));
    }
}

std::vector<uint8_t> colour_table(const VgaPalette& p) {
    std::vector<uint8_t> table;
    table.reserve(768);
    for (const Colour6& c : p.entry) {
        // The largest component, 63, becomes 252, so the product fits a byte.
        table.push_back(static_cast<uint8_t>(c.r * 4));
        table.push_back(static_cast<uint8_t>(c.g * 4));
        table.push_back(static_cast<uint8_t>(c.b * 4));
    }
    return table;
}

}  // namespace art
