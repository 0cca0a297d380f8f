// scene/quaternion.cpp: operations on quaternions (w, x, y, z).
#include "scene/quaternion.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "scene/float_bits.h"

namespace {

// The engine's pi, as its angles were computed with it.
constexpr double pi = 3.14159265359;
// Below this distance from 1 the cosine of two quaternions counts as equal
// orientations, and interpolation turns linear.
constexpr double nearly_equal = 1e-6;

// Takes r by value, so the operands are read before out is written and out may be one of them.
Quaternion* store(Quaternion r, Quaternion* out) {
    *out = r;
    return out;
}

float sqrt_f(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// The length of (x, y, z) without w. For a unit quaternion it is the size of the sine of half the
// rotation angle.
float vector_length(const Quaternion* q) { return sqrt_f(q->x * q->x + q->y * q->y + q->z * q->z); }

// s0 a + s1 b.
Quaternion* blend(const Quaternion* a, const Quaternion* b, float s0, float s1, Quaternion* out) {
    return store({s0 * a->w + s1 * b->w, s0 * a->x + s1 * b->x, s0 * a->y + s1 * b->y,
                  s0 * a->z + s1 * b->z},
                 out);
}

// The weights of a and b along the great circle through them, angle omega
// apart (cosine c), at the fraction t of an arc lengthened by spin half-turns.
void arc_weights(float c, float spin, float t, float* s0, float* s1) {
    // c must lie clearly inside -1 to 1: at either end the sine is 0 and the weights would divide
    // by it. The callers switch to linear weights there.
    float omega = static_cast<float>(std::acos(static_cast<double>(c)));
    float so = static_cast<float>(std::sin(static_cast<double>(omega)));
    // Each whole spin adds a half-turn to the arc, which then ends at b or -b, the same
    // orientation. With c = 0, spin = 0 and t = 0.5, omega is 90 degrees and both weights are
    // 0.7071.
    float phi = static_cast<float>(omega + spin * pi);
    *s0 = static_cast<float>(std::sin(static_cast<double>(omega - t * phi)) / so);
    *s1 = static_cast<float>(std::sin(static_cast<double>(t * phi)) / so);
}

}  // namespace

Quaternion* quat_make(float w, float x, float y, float z, Quaternion* out) {
    return store({w, x, y, z}, out);
}

Quaternion* quat_identity(Quaternion* out) { return store({1, 0, 0, 0}, out); }

Quaternion* quat_zero(Quaternion* out) { return store({0, 0, 0, 0}, out); }

Quaternion* quat_copy(const Quaternion* src, Quaternion* dst) { return store(*src, dst); }

void quat_print(const Quaternion* q) {
    std::printf("w: %9.3f x: %9.3f y: %9.3f z: %9.3f\n", q->w, q->x, q->y, q->z);
}

Quaternion* quat_add(const Quaternion* a, const Quaternion* b, Quaternion* out) {
    return store({a->w + b->w, a->x + b->x, a->y + b->y, a->z + b->z}, out);
}

Quaternion* quat_sub(const Quaternion* a, const Quaternion* b, Quaternion* out) {
    return store({a->w - b->w, a->x - b->x, a->y - b->y, a->z - b->z}, out);
}

// The order matters: as a rotation through quat_to_matrix, the product applies b first and then a.
// Multiplying the unit x by the unit y quaternion gives the unit z one, and swapping them gives
// its negative.
Quaternion* quat_mul(const Quaternion* a, const Quaternion* b, Quaternion* out) {
    return store({a->w * b->w - a->x * b->x - a->y * b->y - a->z * b->z,
                  a->w * b->x + b->w * a->x + a->y * b->z - b->y * a->z,
                  a->w * b->y + b->w * a->y + b->x * a->z - a->x * b->z,
                  a->w * b->z + b->w * a->z + a->x * b->y - b->x * a->y},
                 out);
}

// quat_mul of q with itself: the cross product terms cancel, which leaves 2w times the vector
// part.
Quaternion* quat_square(const Quaternion* q, Quaternion* out) {
    float w2 = q->w + q->w;
    return store(
        {q->w * q->w - q->x * q->x - q->y * q->y - q->z * q->z, w2 * q->x, w2 * q->y, w2 * q->z},
        out);
}

float quat_length(const Quaternion* q) { return sqrt_f(quat_dot(q, q)); }

float quat_dot(const Quaternion* a, const Quaternion* b) {
    return a->w * b->w + a->x * b->x + a->y * b->y + a->z * b->z;
}

// Dividing by both lengths lets the arguments have other lengths than 1, but neither may be zero.
// For unit quaternions the angle is half that of the rotation between them.
float quat_cos_angle(const Quaternion* a, const Quaternion* b) {
    return quat_dot(a, b) / (quat_length(a) * quat_length(b));
}

Quaternion* quat_scale(const Quaternion* q, float s, Quaternion* out) {
    return store({q->w * s, q->x * s, q->y * s, q->z * s}, out);
}

Quaternion* quat_rescale(const Quaternion* q, float len, Quaternion* out) {
    float l = quat_length(q);
    // A zero quaternion has no direction to stretch, so the result is the identity with length 1,
    // whatever len is. quat_normalize makes no such exception and needs a nonzero q.
    if (is_zero(l)) return quat_identity(out);
    return quat_scale(q, len / l, out);
}

Quaternion* quat_normalize(const Quaternion* q, Quaternion* out) {
    return quat_scale(q, 1.0f / quat_length(q), out);
}

// Compares exactly and by component, so q and -q count as different although they stand for the
// same rotation.
int quat_equal(const Quaternion* a, const Quaternion* b) {
    return a->w == b->w && a->x == b->x && a->y == b->y && a->z == b->z;
}

// The conjugate over the squared length. (2, 0, 0, 0) has n = 4 and s = 0.25, giving (0.5, 0, 0,
// 0), whose product with q is the identity.
Quaternion* quat_inverse(const Quaternion* q, Quaternion* out) {
    float n = quat_dot(q, q);
    float s = n == 1.0f ? 1.0f : 1.0f / n;
    return store({q->w * s, -q->x * s, -q->y * s, -q->z * s}, out);
}

// Normalizes first, so the result has length 1 and undoes only the rotation, not the length of q:
// (2, 0, 0, 0) gives (1, 0, 0, 0).
Quaternion* quat_unit_inverse(const Quaternion* q, Quaternion* out) {
    Quaternion u;
    quat_normalize(q, &u);
    return store({u.w, -u.x, -u.y, -u.z}, out);
}

// Reads only the vector part and takes w as 0.
Quaternion* quat_exp(const Quaternion* q, Quaternion* out) {
    float theta = vector_length(q);
    // sin(theta) / theta tends to 1 as theta goes to 0, so a zero vector part yields the identity
    // instead of 0 / 0.
    float s = theta > 0 ? static_cast<float>(std::sin(static_cast<double>(theta)) / theta) : 1.0f;
    return store(
        {static_cast<float>(std::cos(static_cast<double>(theta))), q->x * s, q->y * s, q->z * s},
        out);
}

Quaternion* quat_log(const Quaternion* q, Quaternion* out) {
    float l = vector_length(q);
    float f = !is_zero(q->w) ? static_cast<float>(std::atan(static_cast<double>(l / q->w)))
                             : static_cast<float>(pi / 2);
    return store({0.0f, q->x * f, q->y * f, q->z * f}, out);
}

// The logarithm of the step from a to b, inverse(a) * b. From the identity to a quarter turn about
// z, l and c are both 0.7071, theta is 0.7854, and the result is (0, 0, 0, 0.7854), half the angle
// along the axis.
Quaternion* quat_lndif(const Quaternion* a, const Quaternion* b, Quaternion* out) {
    Quaternion p;
    quat_inverse(a, &p);
    quat_mul(&p, b, &p);
    float l = vector_length(&p);
    float c = quat_cos_angle(a, b);
    // For a negative c the arc tangent is negative too and turns the vector around, so the result
    // describes the shorter way to b.
    float theta = !is_zero(c) ? static_cast<float>(std::atan(static_cast<double>(l / c)))
                              : static_cast<float>(pi / 2);
    if (!is_zero(l)) theta = theta / l;
    return store({0.0f, p.x * theta, p.y * theta, p.z * theta}, out);
}

Quaternion* quat_slerp(const Quaternion* a, const Quaternion* b, float spin, float t,
                       Quaternion* out) {
    float c = quat_dot(a, b);
    float sign = 1.0f;
    // b and -b are the same orientation, so the nearer one is used: c = -0.5 becomes 0.5 and the
    // arc shrinks from 120 to 60 degrees. The sign goes into the weight of b at the end, as b
    // itself is not changed.
    if (c < 0) {
        c = -c;
        sign = -1.0f;
    }
    float s0 = 1.0f - t, s1 = t;
    if (1.0f - c >= nearly_equal) arc_weights(c, spin, t, &s0, &s1);
    return blend(a, b, s0, s1 * sign, out);
}

Quaternion* quat_slerp_spin(const Quaternion* a, const Quaternion* b, float spin, float t,
                            Quaternion* out) {
    float c = quat_dot(a, b);
    float s0 = 1.0f - t, s1 = t;
    // There is no change of sign here, so the path leads towards b itself, even the long way
    // round. The sine of the arc is also 0 at c = -1, hence the absolute value.
    if (1.0f - std::fabs(c) >= nearly_equal) arc_weights(c, spin, t, &s0, &s1);
    return blend(a, b, s0, s1, out);
}

// Half the angle is used because a quaternion acts on a vector from both sides. The axis must have
// length 1 for a unit result; a half turn about x gives (0, 1, 0, 0).
Quaternion* quat_from_axis_angle(float angle, float x, float y, float z, Quaternion* out) {
    double half = angle * 0.5f;
    float s = static_cast<float>(std::sin(half));
    return store({static_cast<float>(std::cos(half)), x * s, y * s, z * s}, out);
}

void quat_to_axis_angle(const Quaternion* q, float* angle, float* x, float* y, float* z) {
    Quaternion u;
    quat_normalize(q, &u);
    // A normalized w can lie a rounding step beyond 1 (for (3, 0, 0, 0) it is
    // 1.0000001); clamped, it gives the angle 0 instead of the NaN of acos.
    float phi = static_cast<float>(std::acos(static_cast<double>(std::clamp(u.w, -1.0f, 1.0f))));
    float s = static_cast<float>(std::sin(static_cast<double>(phi)));
    *angle = phi + phi;
    // Near w = 1 or -1 the turn is nothing or a full circle, so the vector part is too short to
    // give an axis and a zero axis is returned.
    if (std::fabs(s) > nearly_equal) {
        *x = u.x / s;
        *y = u.y / s;
        *z = u.z / s;
    } else {
        *x = *y = *z = 0.0f;
    }
}

// Expects a unit q. A quarter turn about z has w = z = 0.7071, so wz and zz are 1 and (1, 0, 0)
// goes to (0, 1, 0).
Matrix* quat_to_matrix(const Quaternion* q, Matrix* out) {
    float x2 = q->x + q->x, y2 = q->y + q->y, z2 = q->z + q->z;
    float wx = q->w * x2, wy = q->w * y2, wz = q->w * z2;
    float xx = q->x * x2, xy = q->x * y2, xz = q->x * z2;
    float yy = q->y * y2, yz = q->y * z2, zz = q->z * z2;
    Matrix r = {{{1.0f - (yy + zz), xy - wz, xz + wy, 0.0f},
                 {xy + wz, 1.0f - (xx + zz), yz - wx, 0.0f},
                 {xz - wy, yz + wx, 1.0f - (xx + yy), 0.0f}}};
    *out = r;
    return out;
}

Matrix* quat_to_invmatrix(const Quaternion* q, Matrix* out) {
    Matrix r;
    quat_to_matrix(q, &r);
    // The transpose of a rotation is its inverse. For a unit q this is also the layout from which
    // quat_from_matrix gets q back, up to its sign.
    return mat_transpose(&r, out);
}

Quaternion* quat_from_matrix(const Matrix* m, Quaternion* out) {
    const auto& a = m->m;
    float tr = a[0][0] + a[1][1] + a[2][2];
    Quaternion r = {0, 0, 0, 0};
    // For a rotation tr + 1 is 4w squared, so w is above 0.5 here and dividing by s is accurate. A
    // quarter turn from mat_rotate_z has tr = 1, s = 1.4142 and w = 0.7071, and z = 2 * 0.3536 =
    // 0.7071.
    if (tr > 0) {
        float s = sqrt_f(tr + 1.0f);
        r.w = s * 0.5f;
        s = 0.5f / s;
        r.x = (a[1][2] - a[2][1]) * s;
        r.y = (a[2][0] - a[0][2]) * s;
        r.z = (a[0][1] - a[1][0]) * s;
        return store(r, out);
    }
    static constexpr int next_axis[3] = {1, 2, 0};
    // With a small w, the largest diagonal element marks the largest of x, y and z, which keeps
    // the divisor away from 0. j and k follow i cyclically so that the differences keep their
    // signs.
    int i = 0;
    if (a[1][1] > a[0][0]) i = 1;
    if (a[2][2] > a[i][i]) i = 2;
    int j = next_axis[i], k = next_axis[j];
    float* axis[3] = {&r.x, &r.y, &r.z};
    // s is twice the chosen component. A half turn about x has the diagonal (1, -1, -1), so s = 2
    // and x = 1.
    float s = sqrt_f(a[i][i] - (a[j][j] + a[k][k]) + 1.0f);
    *axis[i] = s * 0.5f;
    if (!is_zero(s)) {
        s = 0.5f / s;
        r.w = (a[j][k] - a[k][j]) * s;
        *axis[j] = (a[i][j] + a[j][i]) * s;
        *axis[k] = (a[i][k] + a[k][i]) * s;
    }
    return store(r, out);
}
