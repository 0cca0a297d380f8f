// tools/art/palette.h: 256-colour VGA palettes.
//
// The show's DAC takes 6 bits per component, so palettes are built from 6-bit
// values and the GIF colour table carries them as multiples of 4: the decoder's
// shift right by 2 gives back exactly the designed colour.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "tools/art/gradient.h"
#include "tools/art/image.h"

namespace art {

struct Colour6 {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Colour6&) const = default;
};

Colour6 to_colour6(Rgb c);
Rgb to_rgb(Colour6 c);

struct VgaPalette {
    std::array<Colour6, 256> entry{};
    // Entries that colour matching never chooses: a colour with a meaning of its
    // own (the tunnel's hole colour) must not turn up where a picture only
    // wanted something of a similar shade.
    std::bitset<256> reserved;
};

// Fills entries first .. first + count - 1 with the gradient from 0 to 1.
void ramp(VgaPalette& p, int first, int count, const Gradient& g);

// The GIF colour table of the palette: 768 bytes, red, green, blue per entry,
// each the 6-bit value times 4.
std::vector<uint8_t> colour_table(const VgaPalette& p);

}  // namespace art
