// tools/art/shapes.h: antialiased shapes from signed distances.
//
// A shape is a function giving the signed distance (in pixels, negative
// inside) from a pixel centre to its outline; a one-pixel ramp across the
// outline gives the coverage. Distances also serve for bevels and rims.
#pragma once
#include <functional>
#include <vector>

#include "tools/art/image.h"

namespace art {

using Sdf = std::function<float(float x, float y)>;

struct Point {
    float x, y;
};

Sdf circle(float cx, float cy, float r);
Sdf ellipse(float cx, float cy, float rx, float ry);
// Axis-aligned box with rounded corners of radius `round` (0 for sharp ones).
Sdf box(float x0, float y0, float x1, float y1, float round = 0.0f);
// A stroke of the given half width along the segment a-b.
Sdf segment(Point a, Point b, float half_width);
// A closed polygon (any winding, even-odd inside).
Sdf polygon(std::vector<Point> corners);
// A regular polygon with `sides` corners at distance r; the first corner at
// `angle` radians from the x axis.
std::vector<Point> regular_polygon(float cx, float cy, float r, int sides, float angle);

Sdf unite(Sdf a, Sdf b);
Sdf subtract(Sdf a, Sdf b);  // a without b

// The coverage of the shape over a canvas of w by h pixels.
Mask shape_mask(int w, int h, const Sdf& sdf);
// The signed distance of every pixel, for shading by distance from an outline.
Mask distance_field(int w, int h, const Sdf& sdf);

// Adds a soft round spot of light (a star, a lamp) of the given radius.
void add_spot(Image& img, float cx, float cy, float radius, Rgb colour);

}  // namespace art
