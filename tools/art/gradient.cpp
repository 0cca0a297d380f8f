// Colour gradients through a list of stops.
#include "tools/art/gradient.h"

#include <cmath>

namespace art {

// Maps a position to a colour by blending the two stops around it, and fills images by row or by
// distance from a centre.
Rgb Gradient::operator()(float t) const {
    if (t <= stops_.front().at) return stops_.front().colour;
    for (size_t i = 1; i < stops_.size(); ++i) {
        const Stop& a = stops_[i - 1];
        const Stop& b = stops_[i];
        // Earlier tests have ruled out t <= a.at, so two stops at the same position never divide
        // by zero here.
        if (t <= b.at) return mix(a.colour, b.colour, (t - a.at) / (b.at - a.at));
    }
    return stops_.back().colour;
}

void fill_vertical(Image& img, const Gradient& g, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        Rgb c = g(static_cast<float>(y - y0) / static_cast<float>(y1 - y0 - 1));
        for (int x = 0; x < img.width; ++x) img.at(x, y) = c;
    }
}

void fill_radial(Image& img, const Gradient& g, float cx, float cy, float radius) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) img.at(x, y) = g(std::hypot(x - cx, y - cy) / radius);
}

}  // namespace art
