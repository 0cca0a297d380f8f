// Arithmetic on 3-component vectors.
#include <cmath>
#include <cstdio>
#include "scene/float_bits.h"
#include "scene/vecmath.h"

namespace {

// Stores a result computed aside, so that out may alias an input.
Vector* store(Vector r, Vector* out) {
    *out = r;
    return out;
}

float squared_length(const Vector* a) { return a->x * a->x + a->y * a->y + a->z * a->z; }

// sqrt taken in double precision; a zero length is reported as 1 so that
// callers dividing by a length never divide by zero.
float length_or_one(const Vector* a) {
    // The sum of squares is a float even though the root is a double: components around 1e-23
    // square to zero and count as length 1, and components past about 1.8e19 square to infinity.
    float l = static_cast<float>(std::sqrt(static_cast<double>(squared_length(a))));
    return is_zero(l) ? 1.0f : l;
}

}  // namespace

Vector* vec_make(float x, float y, float z, Vector* out) { return store({x, y, z}, out); }

Vector* vec_zero(Vector* v) { return store({0.0f, 0.0f, 0.0f}, v); }

Vector* vec_copy(const Vector* src, Vector* dst) { return store(*src, dst); }

void vec_print(const Vector* v) { std::printf("x: %9.3f y: %9.3f z: %9.3f\n", v->x, v->y, v->z); }

Vector* vec_add(const Vector* a, const Vector* b, Vector* out) {
    return store({a->x + b->x, a->y + b->y, a->z + b->z}, out);
}

Vector* vec_sub(const Vector* a, const Vector* b, Vector* out) {
    return store({a->x - b->x, a->y - b->y, a->z - b->z}, out);
}

Vector* vec_mul(const Vector* a, const Vector* b, Vector* out) {
    return store({a->x * b->x, a->y * b->y, a->z * b->z}, out);
}

Vector* vec_scale(const Vector* a, float s, Vector* out) {
    return store({a->x * s, a->y * s, a->z * s}, out);
}

Vector* vec_rescale(const Vector* a, float s, Vector* out) {
    float q = squared_length(a);
    // Without this return 1 / q would be infinite, and infinity times a zero component is NaN.
    if (is_zero(q)) return store({0.0f, 0.0f, 0.0f}, out);
    // With a = (3, 0, 4) and s = 10, q is 25 and f is 0.4, giving (1.2, 0, 1.6): length 2, which
    // is s / |a|.
    float f = s * (1.0f / q);
    return store({a->x * f, a->y * f, a->z * f}, out);
}

Vector* vec_negate(const Vector* a, Vector* out) { return store({-a->x, -a->y, -a->z}, out); }

int vec_equal(const Vector* a, const Vector* b) {
    // Exact comparison with no tolerance: -0 equals +0, and a vector holding a NaN is not equal
    // even to itself.
    return a->x == b->x && a->y == b->y && a->z == b->z;
}

float vec_length(const Vector* a) { return length_or_one(a); }

float vec_distance(const Vector* a, const Vector* b) {
    Vector d;
    vec_sub(a, b, &d);
    // Coinciding points give 1, not 0, so a caller cannot detect them from the result.
    return length_or_one(&d);
}

float vec_cos_angle(const Vector* a, const Vector* b) {
    float la = length_or_one(a);
    float lb = length_or_one(b);
    // A zero vector has dot product 0 and length 1, so the cosine is 0. The result is not clamped:
    // rounding can take it just past 1 or -1, outside the domain of acos.
    return vec_dot(a, b) * (1.0f / (lb * la));
}

float vec_dot(const Vector* a, const Vector* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

Vector* vec_cross(const Vector* a, const Vector* b, Vector* out) {
    return store({a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x},
                 out);
}

Vector* vec_midpoint(const Vector* a, const Vector* b, Vector* out) {
    return store({(a->x + b->x) * 0.5f, (a->y + b->y) * 0.5f, (a->z + b->z) * 0.5f}, out);
}

Vector* vec_lerp(const Vector* a, const Vector* b, float t, Vector* out) {
    // t is not clamped, so values outside 0 to 1 extrapolate. Between 2 and 10, t = 0.25 gives 4;
    // at t = 1 rounding may leave the result slightly off b.
    return store({a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t},
                 out);
}

Vector* vec_combine(const Vector* a, const Vector* b, float s, float t, Vector* out) {
    return store({a->x * s + b->x * t, a->y * s + b->y * t, a->z * s + b->z * t}, out);
}

Vector* vec_normalize(const Vector* a, Vector* out) {
    float f = 1.0f / length_or_one(a);
    return store({a->x * f, a->y * f, a->z * f}, out);
}
