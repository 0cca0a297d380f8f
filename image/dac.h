// image/dac.h: the VGA DAC's colours as 8-bit ones.
//
// The DAC takes 6 bits a component and its output reaches full brightness at 63;
// every picture of the show's colours (frames, screenshots, the page's canvas,
// the asset maker's previews, GIF maps read by the engine's tools, the viewer's
// palette) widens them the same way, so that 0 stays 0 and 63 becomes 255.
#pragma once
#include <cstdint>

namespace image {

constexpr uint8_t dac_widen(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

}  // namespace image
