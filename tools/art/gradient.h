// tools/art/gradient.h: colour gradients through a list of stops.
#pragma once
#include <initializer_list>
#include <vector>

#include "tools/art/image.h"

namespace art {

struct Stop {
    float at;  // 0..1, ascending
    Rgb colour;
};

class Gradient {
public:
    Gradient(std::initializer_list<Stop> stops) : stops_(stops) {}
    Gradient() : stops_{{0.0f, Rgb{}}} {}
    // The colour at t; before the first stop and after the last the end colours hold.
    Rgb operator()(float t) const;

private:
    std::vector<Stop> stops_;
};

// Fills rows y0..y1 (exclusive) of the image with the gradient from top to bottom.
void fill_vertical(Image& img, const Gradient& g, int y0, int y1);
// Fills the whole image with the gradient by distance from (cx, cy), reaching
// its last stop at `radius`.
void fill_radial(Image& img, const Gradient& g, float cx, float cy, float radius);

}  // namespace art
