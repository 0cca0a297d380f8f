// tools/art/mask.h: operations on coverage and height masks.
#pragma once
#include "tools/art/image.h"

namespace art {

// How a filter reads beyond the canvas: as empty, or wrapped round (for the
// textures, which must tile without a seam).
enum class Edge { zero, wrap };

// A blur close to a gaussian of the given radius (three box passes).
Mask blur(const Mask& m, float radius, Edge edge = Edge::zero);
Image blur(const Image& img, float radius, Edge edge = Edge::zero);

// Euclidean distance, in pixels, from every pixel of the shape (coverage of at
// least one half) to the nearest pixel outside it; 0 outside the shape.
Mask distance_inside(const Mask& shape);
// Distance from every pixel outside the shape to the nearest pixel of it.
Mask distance_outside(const Mask& shape);

// The shape grown by `radius` pixels, with a soft one-pixel edge.
Mask grow(const Mask& shape, float radius);
// The mask moved by whole pixels; what moves in from the border is empty.
Mask shifted(const Mask& m, int dx, int dy);

Mask operator*(const Mask& a, const Mask& b);
Mask operator-(const Mask& a, const Mask& b);  // clamped at 0
Mask max(const Mask& a, const Mask& b);
Mask scaled(const Mask& m, float k);

}  // namespace art
