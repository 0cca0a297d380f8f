// tools/assetmaker/pictures_style.h: the house style of the show's pictures:
// the pieces that every picture of the group shares (the chrome of its
// lettering, starfields, copper bars) and the last step of every picture,
// from RGB to a palette to GIF bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/art/art.h"

namespace pictures {

// The classic chrome reflection: a sky above the horizon line across the
// middle of the letters, dark ground just below it, brightening to the foot.
art::Gradient chrome();
// Polished gold, for the second group's letters and the warmer pictures.
art::Gradient gold();

// Small stars, a few of them bright with a soft halo, over rows y0..y1 of the
// image; `seed` picks the sky.
void starfield(art::Image& img, int count, uint32_t seed, int y0, int y1);
// A copper bar: a horizontal band of light, brightest at its centre line.
void copper_bar(art::Image& img, float centre, float half_height, art::Rgb colour);

// Distance from t to the nearest multiple of `period`: the building block of
// patterns that repeat seamlessly across a texture's wrap.
float grid_distance(float t, float period);

// A palette of the picture's own: entry 0 black (the colour of every pixel
// the effects leave undrawn), the other 255 chosen for the picture.
art::VgaPalette own_palette(const art::Image& img);

// The GIF bytes of an indexed picture with its palette.
std::vector<uint8_t> encode(const art::Indexed& img, const art::VgaPalette& p);

}  // namespace pictures
