// tools/art/quantise.h: from RGB pictures to palette indices.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/art/image.h"
#include "tools/art/palette.h"

namespace art {

// A picture of palette indices, row-major, top row first.
struct Indexed {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    uint8_t& at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// Chooses the free entries of `base` (those from `first` on that are not
// reserved) for the colours of the images by median cut with a few rounds of
// refinement. Entries below `first` and reserved ones are kept as they are.
// Pictures with no more distinct 6-bit colours than free entries come out exact.
VgaPalette median_cut(const std::vector<const Image*>& images, VgaPalette base, int first);

enum class Dither {
    none,     // nearest colour: clean edges, visible bands in slow gradients
    ordered,  // an 8x8 Bayer pattern: tiles with the 256-pixel textures, steady when scrolled
    diffuse,  // error diffusion: the smoothest stills
};

// Maps every pixel to the nearest unreserved palette entry. `strength` is the
// ordered pattern's amplitude in 6-bit steps, or the share of the error that
// diffusion carries on.
Indexed quantise(const Image& img, const VgaPalette& p, Dither dither = Dither::none,
                 float strength = 1.0f);

}  // namespace art
