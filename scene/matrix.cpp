// scene/matrix.cpp: arithmetic on 3 x 4 affine matrices.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "scene/errors.h"
#include "scene/float_bits.h"
#include "scene/vecmath.h"

namespace {

// Stores a result computed aside, so that out may alias an input.
Matrix* store(const Matrix& r, Matrix* out) {
    *out = r;
    return out;
}

constexpr Matrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

// Covers the three linear elements only; the translation in column 3 does not count towards a
// row's length.
float row_squared_length(const Matrix* m, int i) {
    return m->m[i][0] * m->m[i][0] + m->m[i][1] * m->m[i][1] + m->m[i][2] * m->m[i][2];
}

float sqrt_f(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

float atan2_f(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// Identity except for the 2 x 2 block of rows and columns i and j.
Matrix* rotation(int i, int j, float angle, Matrix* out) {
    float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    Matrix r = identity;
    // With i = 0, j = 1 and a quarter turn, row 0 becomes (0, 1, 0) and row 1 (-1, 0, 0), so
    // mat_mul_point takes (1, 0, 0) to (0, -1, 0).
    r.m[i][i] = c;
    r.m[i][j] = s;
    r.m[j][i] = -s;
    r.m[j][j] = c;
    return store(r, out);
}

}  // namespace

Matrix* mat_zero(Matrix* m) { return store(Matrix{}, m); }

Matrix* mat_identity(Matrix* m) { return store(identity, m); }

Matrix* mat_copy(const Matrix* src, Matrix* dst) { return store(*src, dst); }

void mat_print(const Matrix* m) {
    static constexpr const char* row_formats[3] = {
        "xx: %9.3f xy: %9.3f xz: %9.3f xw: %9.3f\n",
        "yx: %9.3f yy: %9.3f yz: %9.3f yw: %9.3f\n",
        "zx: %9.3f zy: %9.3f zz: %9.3f zw: %9.3f\n",
    };
    for (int i = 0; i < 3; ++i)
        std::printf(row_formats[i], m->m[i][0], m->m[i][1], m->m[i][2], m->m[i][3]);
}

Matrix* mat_add(const Matrix* a, const Matrix* b, Matrix* out) {
    Matrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = a->m[i][j] + b->m[i][j];
    return store(r, out);
}

Matrix* mat_sub(const Matrix* a, const Matrix* b, Matrix* out) {
    Matrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = a->m[i][j] - b->m[i][j];
    return store(r, out);
}

// Treats both matrices as having a fourth row of 0 0 0 1. Applied to a point, the product acts as
// b first and a second, so the order of the arguments matters.
Matrix* mat_mul(const Matrix* a, const Matrix* b, Matrix* out) {
    Matrix r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j];
        // The implied 1 at the foot of b's last column brings in a's own translation; the other
        // columns have a 0 there.
        r.m[i][3] += a->m[i][3];
    }
    return store(r, out);
}

// Only the 3 x 3 part is transposed. The translation is carried over unchanged.
Matrix* mat_transpose(const Matrix* m, Matrix* out) {
    Matrix r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.m[i][j] = m->m[j][i];
        r.m[i][3] = m->m[i][3];
    }
    return store(r, out);
}

// For a rotation with one uniform scale, the transpose over the squared row length is the inverse:
// a scale of 2 gives q = 4, f = 0.25 and a diagonal of 2 * 0.25 = 0.5.
int mat_inverse(const Matrix* m, Matrix* out) {
    Matrix r;
    for (int i = 0; i < 3; ++i) {
        float q = row_squared_length(m, i);
        if (is_zero(q)) {
            // The caller gets a usable matrix along with the error; the rows already worked out in
            // r are dropped.
            store(identity, out);
            return err_singular;
        }
        float f = 1.0f / q;
        for (int j = 0; j < 3; ++j) r.m[i][j] = m->m[j][i] * f;
        // Needs the finished row i of r, since the new translation is the old one sent through the
        // inverted linear part and negated. With a scale of 2 and a translation of 6 it is -(0.5 *
        // 6) = -3, and 0.5 * (2p + 6) - 3 gives back p.
        r.m[i][3] = -(r.m[i][0] * m->m[0][3] + r.m[i][1] * m->m[1][3] + r.m[i][2] * m->m[2][3]);
    }
    store(r, out);
    return err_ok;
}

// Each row keeps its direction while its length L becomes 1 / L: (2, 0, 0) turns into (0.5, 0, 0).
// When the rows are perpendicular, this makes the linear part the inverse transpose. The
// translation stays.
int mat_invscale(const Matrix* m, Matrix* out) {
    Matrix r;
    for (int i = 0; i < 3; ++i) {
        float q = row_squared_length(m, i);
        if (is_zero(q)) {
            store(identity, out);
            return err_singular;
        }
        float f = 1.0f / q;
        for (int j = 0; j < 3; ++j) r.m[i][j] = m->m[i][j] * f;
        r.m[i][3] = m->m[i][3];
    }
    store(r, out);
    return err_ok;
}

int mat_normalize(const Matrix* m, Matrix* out) {
    Matrix r;
    for (int i = 0; i < 3; ++i) {
        float l = sqrt_f(row_squared_length(m, i));
        // A row without length has no direction to keep, so it is copied as it is instead of being
        // divided by 0; this is no error here, unlike in mat_inverse.
        float f = is_zero(l) ? 1.0f : 1.0f / l;
        for (int j = 0; j < 3; ++j) r.m[i][j] = m->m[i][j] * f;
        r.m[i][3] = m->m[i][3];
    }
    store(r, out);
    return err_ok;
}

Vector* mat_to_euler(const Matrix* m, Vector* out) {
    // A rotation matrix built by float arithmetic can carry an m[2][0] a rounding
    // step beyond +-1; clamped, it gives the angle of +-1 instead of the square
    // root or arc sine of a value outside their domain (NaN).
    float sy = std::clamp(m->m[2][0], -1.0f, 1.0f);
    float c = sqrt_f(1.0f - sy * sy);
    // The root alone would limit y to a quarter turn either way. For a turn of 150 degrees about
    // y, m[0][0] and m[2][2] are both -0.866 and m[2][0] is 0.5; the negative c yields y = 150 and
    // no turn about x or z, where a positive one would yield 30 with half turns about both.
    if (m->m[0][0] < 0 && m->m[2][2] < 0) c = -c;
    Vector r;
    if (!is_zero(c)) {
        r.x = atan2_f(m->m[2][1] / c, m->m[2][2] / c);
        r.y = atan2_f(sy, c);
        r.z = atan2_f(m->m[1][0] / c, m->m[0][0] / c);
    } else {
        // With c at 0, y is a quarter turn and x and z turn about the same axis, so only their
        // combination is determined. z is set to 0 and x takes all of it.
        r.x = atan2_f(-m->m[1][2], m->m[1][1]);
        r.y = static_cast<float>(std::asin(static_cast<double>(sy)));
        r.z = 0.0f;
    }
    *out = r;
    return out;
}

// Same result as mat_mul of m with the translation by v: v is applied before m, so it is turned
// and scaled by m. Only column 3 changes.
Matrix* mat_pretrans(const Vector* v, const Matrix* m, Matrix* out) {
    Matrix r = *m;
    for (int i = 0; i < 3; ++i)
        r.m[i][3] = m->m[i][0] * v->x + m->m[i][1] * v->y + m->m[i][2] * v->z + m->m[i][3];
    return store(r, out);
}

Matrix* mat_translation(const Vector* v, Matrix* out) {
    Matrix r = identity;
    r.m[0][3] = v->x;
    r.m[1][3] = v->y;
    r.m[2][3] = v->z;
    return store(r, out);
}

Matrix* mat_scaling(const Vector* v, Matrix* out) {
    Matrix r = identity;
    r.m[0][0] = v->x;
    r.m[1][1] = v->y;
    r.m[2][2] = v->z;
    return store(r, out);
}

Matrix* mat_rotate_x(float angle, Matrix* out) { return rotation(1, 2, angle, out); }

// The sine lands below the diagonal for y: row 0 holds -s, row 2 holds s.
Matrix* mat_rotate_y(float angle, Matrix* out) { return rotation(2, 0, angle, out); }

Matrix* mat_rotate_z(float angle, Matrix* out) { return rotation(0, 1, angle, out); }

Vector* mat_mul_point(const Matrix* m, const Vector* v, Vector* out) {
    // All three sums are complete before out is written, so out may be v itself.
    Vector r = {m->m[0][0] * v->x + m->m[0][1] * v->y + m->m[0][2] * v->z + m->m[0][3],
                m->m[1][0] * v->x + m->m[1][1] * v->y + m->m[1][2] * v->z + m->m[1][3],
                m->m[2][0] * v->x + m->m[2][1] * v->y + m->m[2][2] * v->z + m->m[2][3]};
    *out = r;
    return out;
}

// Leaves out column 3, because moving an object does not turn its directions. The result is not
// brought back to unit length.
Vector* mat_mul_normal(const Matrix* m, const Vector* v, Vector* out) {
    Vector r = {m->m[0][0] * v->x + m->m[0][1] * v->y + m->m[0][2] * v->z,
                m->m[1][0] * v->x + m->m[1][1] * v->y + m->m[1][2] * v->z,
                m->m[2][0] * v->x + m->m[2][1] * v->y + m->m[2][2] * v->z};
    *out = r;
    return out;
}
