// scene/vecmath.h: the engine's vectors, colours, quaternions and 3 x 4 matrices,
// with the vector and matrix arithmetic everything else rests on.
//
// Every operation writes its result to an output the caller provides and returns
// that output (unless it returns a number). Results are computed aside and then
// stored, so an output may be the same object as an input. Sums and products are
// single precision; square roots, sines, cosines and arc tangents are taken in
// double precision and stored as floats. "Zero" in a guard means +0 or -0 only:
// a tiny length is divided by like any other.
#pragma once
#include "scene/export.h"

struct Vector {
    float x, y, z;
};

struct Color {
    float r, g, b;
};

// w is the scalar part; a rotation by theta about the unit axis n is
// (cos theta/2, n sin theta/2). Operations in scene/quaternion.h.
struct Quaternion {
    float w, x, y, z;
};

// Three rows of four: columns 0-2 the linear part, column 3 the translation. A
// point p maps to M p with an implicit fourth row (0, 0, 0, 1).
struct Matrix {
    float m[3][4];
};

// Vectors.
KELPOSCENE_API Vector* vec_make(float x, float y, float z, Vector* out);
KELPOSCENE_API Vector* vec_zero(Vector* v);
KELPOSCENE_API Vector* vec_copy(const Vector* src, Vector* dst);
KELPOSCENE_API void vec_print(const Vector* v);  // "x: %9.3f y: %9.3f z: %9.3f\n"
KELPOSCENE_API Vector* vec_add(const Vector* a, const Vector* b, Vector* out);
KELPOSCENE_API Vector* vec_sub(const Vector* a, const Vector* b, Vector* out);
KELPOSCENE_API Vector* vec_mul(const Vector* a, const Vector* b, Vector* out);  // per component
KELPOSCENE_API Vector* vec_scale(const Vector* a, float s, Vector* out);
// a scaled by s / |a|^2 (not s / |a|); the zero vector stays zero.
KELPOSCENE_API Vector* vec_rescale(const Vector* a, float s, Vector* out);
KELPOSCENE_API Vector* vec_negate(const Vector* a, Vector* out);
KELPOSCENE_API int vec_equal(const Vector* a, const Vector* b);  // 1 when all three compare equal
// Length, with a zero length reported as 1.0 so that callers may divide by it.
KELPOSCENE_API float vec_length(const Vector* a);
KELPOSCENE_API float vec_distance(const Vector* a, const Vector* b);  // same rule as vec_length
KELPOSCENE_API float vec_cos_angle(const Vector* a, const Vector* b);
KELPOSCENE_API float vec_dot(const Vector* a, const Vector* b);
KELPOSCENE_API Vector* vec_cross(const Vector* a, const Vector* b, Vector* out);
KELPOSCENE_API Vector* vec_midpoint(const Vector* a, const Vector* b, Vector* out);
KELPOSCENE_API Vector* vec_lerp(const Vector* a, const Vector* b, float t, Vector* out);  // a + (b - a) t
KELPOSCENE_API Vector* vec_combine(const Vector* a, const Vector* b, float s, float t, Vector* out);
KELPOSCENE_API Vector* vec_normalize(const Vector* a, Vector* out);  // the zero vector stays zero

// Matrices.
KELPOSCENE_API Matrix* mat_zero(Matrix* m);
KELPOSCENE_API Matrix* mat_identity(Matrix* m);
KELPOSCENE_API Matrix* mat_copy(const Matrix* src, Matrix* dst);
KELPOSCENE_API void mat_print(const Matrix* m);  // three lines "xx: ... xw: %9.3f\n", "yx: ...", "zx: ..."
KELPOSCENE_API Matrix* mat_add(const Matrix* a, const Matrix* b, Matrix* out);
KELPOSCENE_API Matrix* mat_sub(const Matrix* a, const Matrix* b, Matrix* out);
// a * b as 4 x 4 matrices: applying the result applies b first, then a.
KELPOSCENE_API Matrix* mat_mul(const Matrix* a, const Matrix* b, Matrix* out);
// Transposes the linear part; the translation column is copied as it is.
KELPOSCENE_API Matrix* mat_transpose(const Matrix* m, Matrix* out);
// Inverse of a rotation times a uniform scale (other matrices give no true
// inverse). Returns 0, or 13 with the identity in out when a row is zero.
KELPOSCENE_API int mat_inverse(const Matrix* m, Matrix* out);
// Each row of the linear part divided by its squared length, translation kept:
// for perpendicular axes, the matrix giving a point's coordinates along them.
// Returns 0, or 13 with the identity in out when a row is zero.
KELPOSCENE_API int mat_invscale(const Matrix* m, Matrix* out);
// Each row of the linear part scaled to unit length (a zero row is kept).
// Returns 0.
KELPOSCENE_API int mat_normalize(const Matrix* m, Matrix* out);
// The angles about x, y and z of a rotation matrix.
KELPOSCENE_API Vector* mat_to_euler(const Matrix* m, Vector* out);
// m * translation(v).
KELPOSCENE_API Matrix* mat_pretrans(const Vector* v, const Matrix* m, Matrix* out);
KELPOSCENE_API Matrix* mat_translation(const Vector* v, Matrix* out);
KELPOSCENE_API Matrix* mat_scaling(const Vector* v, Matrix* out);
KELPOSCENE_API Matrix* mat_rotate_x(float angle, Matrix* out);
KELPOSCENE_API Matrix* mat_rotate_y(float angle, Matrix* out);
KELPOSCENE_API Matrix* mat_rotate_z(float angle, Matrix* out);
KELPOSCENE_API Vector* mat_mul_point(const Matrix* m, const Vector* v, Vector* out);   // with translation
KELPOSCENE_API Vector* mat_mul_normal(const Matrix* m, const Vector* v, Vector* out);  // without
