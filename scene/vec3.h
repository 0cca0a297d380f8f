// scene/vec3.h: vector arithmetic by value on any struct of three numbers x, y,
// z: the engine's Vector (single precision) and the glTF export's double
// vectors alike.
//
// The engine's own operations (scene/vecmath.h) write through pointers and keep
// the engine's rules for zero lengths; these are for code that computes with
// vectors as values (the viewer, the export, the normals). Each is computed in
// the precision of its components, in the order written, so that a result does
// not depend on which caller computes it.
#pragma once
#include <cmath>

#include "scene/vecmath.h"

namespace vec3 {

template <class V>
constexpr V add(const V& a, const V& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

template <class V>
constexpr V sub(const V& a, const V& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

template <class V, class S>
constexpr V scale(const V& a, S s) {
    return {a.x * s, a.y * s, a.z * s};
}

template <class V>
constexpr V negate(const V& a) {
    return {-a.x, -a.y, -a.z};
}

template <class V>
constexpr auto dot(const V& a, const V& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

template <class V>
constexpr V cross(const V& a, const V& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

template <class V>
auto length(const V& a) {
    return std::sqrt(dot(a, a));
}

// `a` at unit length; a zero vector, or one too long or not finite to measure,
// gives the zero vector.
template <class V>
V unit(const V& a) {
    const auto l = length(a);
    if (!(l > 0) || !std::isfinite(l)) return {0, 0, 0};
    return {a.x / l, a.y / l, a.z / l};
}

// The point `p` through the 3 x 4 matrix `m` (rotation and scale, then the
// translation column).
inline Vector transformed(const Matrix& m, const Vector& p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
            m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}

}  // namespace vec3
