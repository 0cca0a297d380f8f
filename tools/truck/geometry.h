// tools/truck/geometry.h: the small amount of 3D arithmetic the truck scene is
// built with, in the 3DS file's own axes (x forward along the road, y to the
// left, z up).
#pragma once
#include <cmath>

#include "tools/writer3ds/writer3ds.h"

namespace truck {

using writer3ds::Vec3;

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalized(Vec3 a) { return a * (1.0f / length(a)); }

// A rotation, as three column vectors (the images of the x, y and z axes).
struct Rotation {
    Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    Vec3 apply(Vec3 v) const { return x * v.x + y * v.y + z * v.z; }
};

// The right-handed rotation by `angle` radians about the unit `axis`.
Rotation rotation_about(Vec3 axis, float angle);

// A node's transform at rest: a translation, a rotation and a uniform scale
// (readers invert mesh matrices in ways that agree only for such transforms).
struct Placement {
    Vec3 position;
    Vec3 axis{0, 0, 1};
    float angle = 0;
    float scale = 1;

    Rotation rotation() const { return rotation_about(axis, angle); }
};

}  // namespace truck
