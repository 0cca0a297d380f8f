// Quaternion operations.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include "scene/scene.h"

namespace {

constexpr float tolerance = 1e-6f;
constexpr float pi = 3.14159265358979f;

void expect_quat(const Quaternion& q, float w, float x, float y, float z, float eps = tolerance) {
    EXPECT_NEAR(q.w, w, eps);
    EXPECT_NEAR(q.x, x, eps);
    EXPECT_NEAR(q.y, y, eps);
    EXPECT_NEAR(q.z, z, eps);
}

bool same_bits(const Quaternion& a, const Quaternion& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Quaternion, ProductWithIdentityAndAliasing) {
    Quaternion q = {0.5f, -0.5f, 0.5f, 0.5f}, id, out;
    quat_identity(&id);
    quat_mul(&q, &id, &out);
    EXPECT_TRUE(same_bits(out, q));
    quat_mul(&id, &q, &out);
    EXPECT_TRUE(same_bits(out, q));
    // i j = k, j i = -k.
    Quaternion i = {0, 1, 0, 0}, j = {0, 0, 1, 0};
    quat_mul(&i, &j, &out);
    expect_quat(out, 0, 0, 0, 1, 0);
    quat_mul(&j, &i, &out);
    expect_quat(out, 0, 0, 0, -1, 0);

    // Every binary operation into its first and its second operand.
    const Quaternion a = {0.3f, -0.2f, 0.9f, 0.1f}, b = {-0.4f, 0.5f, 0.2f, 0.7f};
    using Op = std::function<void(const Quaternion*, const Quaternion*, Quaternion*)>;
    const std::pair<const char*, Op> ops[] = {
        {"mul", [](auto x, auto y, auto o) { quat_mul(x, y, o); }},
        {"add", [](auto x, auto y, auto o) { quat_add(x, y, o); }},
        {"sub", [](auto x, auto y, auto o) { quat_sub(x, y, o); }},
        {"lndif", [](auto x, auto y, auto o) { quat_lndif(x, y, o); }},
        {"slerp", [](auto x, auto y, auto o) { quat_slerp(x, y, 0, 0.3f, o); }},
        {"slerp_spin", [](auto x, auto y, auto o) { quat_slerp_spin(x, y, 1, 0.3f, o); }},
    };
    for (const auto& [name, op] : ops) {
        Quaternion separate, first = a, second = b;
        op(&a, &b, &separate);
        op(&first, &b, &first);
        op(&a, &second, &second);
        EXPECT_TRUE(same_bits(first, separate)) << name;
        EXPECT_TRUE(same_bits(second, separate)) << name;
    }
    using Unary = std::function<void(const Quaternion*, Quaternion*)>;
    const std::pair<const char*, Unary> unary[] = {
        {"square", [](auto x, auto o) { quat_square(x, o); }},
        {"scale", [](auto x, auto o) { quat_scale(x, 2, o); }},
        {"rescale", [](auto x, auto o) { quat_rescale(x, 3, o); }},
        {"normalize", [](auto x, auto o) { quat_normalize(x, o); }},
        {"inverse", [](auto x, auto o) { quat_inverse(x, o); }},
        {"unit_inverse", [](auto x, auto o) { quat_unit_inverse(x, o); }},
        {"exp", [](auto x, auto o) { quat_exp(x, o); }},
        {"log", [](auto x, auto o) { quat_log(x, o); }},
        {"copy", [](auto x, auto o) { quat_copy(x, o); }},
    };
    for (const auto& [name, op] : unary) {
        Quaternion separate, same = a;
        op(&a, &separate);
        op(&same, &same);
        EXPECT_TRUE(same_bits(same, separate)) << name;
    }
}

TEST(Quaternion, AxisAngleAndMatrix) {
    Quaternion q;
    quat_from_axis_angle(pi, 0, 1, 0, &q);
    expect_quat(q, 0, 0, 1, 0);
    Matrix m;
    quat_to_matrix(&q, &m);
    const float rows[3][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], rows[i][j], tolerance);

    // Back and forth through the axis and angle, and through the matrix.
    Quaternion r;
    quat_from_axis_angle(1.2f, 0.6f, 0, 0.8f, &r);
    float angle, x, y, z;
    quat_to_axis_angle(&r, &angle, &x, &y, &z);
    EXPECT_NEAR(angle, 1.2f, 1e-5f);
    EXPECT_NEAR(x, 0.6f, 1e-5f);
    EXPECT_NEAR(y, 0, 1e-5f);
    EXPECT_NEAR(z, 0.8f, 1e-5f);
    Matrix inv;
    quat_to_invmatrix(&r, &inv);
    Quaternion back;
    quat_from_matrix(&inv, &back);
    expect_quat(back, r.w, r.x, r.y, r.z, 1e-5f);
    // A half turn has trace -1 and takes the second branch.
    quat_to_invmatrix(&q, &inv);
    quat_from_matrix(&inv, &back);
    EXPECT_NEAR(std::fabs(back.y), 1, tolerance);

    // No rotation: the axis is reported as zero; a w normalizing a rounding step
    // above 1 gives angle 0, not NaN.
    Quaternion big = {3, 0, 0, 0};
    quat_to_axis_angle(&big, &angle, &x, &y, &z);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(z, 0.0f);
}

TEST(Quaternion, Slerp) {
    Quaternion q;
    quat_from_axis_angle(1.0f, 0, 0, 1, &q);
    Quaternion neg = {-q.w, -q.x, -q.y, -q.z}, out;
    // q and -q are one orientation: the shorter arc is the null arc.
    for (float t : {0.0f, 0.3f, 0.7f, 1.0f}) {
        quat_slerp(&q, &neg, 0, t, &out);
        expect_quat(out, q.w, q.x, q.y, q.z);
    }
    quat_slerp_spin(&q, &q, 0, 0.3f, &out);
    expect_quat(out, q.w, q.x, q.y, q.z);

    // Halfway between no rotation and a quarter turn is an eighth turn.
    Quaternion id, quarter, eighth;
    quat_identity(&id);
    quat_from_axis_angle(pi / 2, 0, 0, 1, &quarter);
    quat_from_axis_angle(pi / 4, 0, 0, 1, &eighth);
    quat_slerp(&id, &quarter, 0, 0.5f, &out);
    expect_quat(out, eighth.w, eighth.x, eighth.y, eighth.z);
    // One spin: the arc is lengthened by a half-turn in quaternion space and ends
    // at -b, the same rotation as b.
    quat_slerp_spin(&id, &quarter, 1, 1.0f, &out);
    expect_quat(out, -quarter.w, -quarter.x, -quarter.y, -quarter.z, 1e-5f);
    quat_slerp_spin(&id, &quarter, 1, 0.5f, &out);
    Quaternion expected;
    quat_from_axis_angle(pi / 4 + pi, 0, 0, 1, &expected);
    expect_quat(out, expected.w, expected.x, expected.y, expected.z, 1e-5f);
}

TEST(Quaternion, Arithmetic) {
    Quaternion q = {1, 2, 3, 4}, out;
    quat_scale(&q, 0.5f, &out);
    expect_quat(out, 0.5f, 1, 1.5f, 2, 0);
    EXPECT_NEAR(quat_length(&q), std::sqrt(30.0f), tolerance);
    EXPECT_EQ(quat_dot(&q, &q), 30.0f);
    quat_square(&q, &out);
    expect_quat(out, 1 - 4 - 9 - 16, 4, 6, 8, 0);
    // The inverse undoes the product; a unit quaternion's inverse is its conjugate.
    Quaternion inv, prod;
    quat_inverse(&q, &inv);
    quat_mul(&inv, &q, &prod);
    expect_quat(prod, 1, 0, 0, 0);
    Quaternion unit = {0.5f, 0.5f, 0.5f, 0.5f};
    quat_inverse(&unit, &inv);
    expect_quat(inv, 0.5f, -0.5f, -0.5f, -0.5f, 0);
    quat_unit_inverse(&q, &inv);
    float l = std::sqrt(30.0f);
    expect_quat(inv, 1 / l, -2 / l, -3 / l, -4 / l);
    Quaternion zero;
    quat_zero(&zero);
    quat_rescale(&zero, 5, &out);
    expect_quat(out, 1, 0, 0, 0, 0);
    quat_rescale(&q, l * 2, &out);
    expect_quat(out, 2, 4, 6, 8, 1e-5f);
    EXPECT_NEAR(quat_cos_angle(&q, &out), 1, tolerance);
    EXPECT_EQ(quat_equal(&q, &q), 1);
    EXPECT_EQ(quat_equal(&q, &out), 0);

    // exp of a vector quaternion is the rotation by twice its length; log scales
    // the vector part by the half angle (exact for the unit axes it is used on).
    Quaternion v = {0, 0, 0, 0.4f}, e, back;
    quat_exp(&v, &e);
    expect_quat(e, std::cos(0.4f), 0, 0, std::sin(0.4f));
    quat_exp(&zero, &e);
    expect_quat(e, 1, 0, 0, 0, 0);
    Quaternion axis_only = {0, 0, 0.6f, 0.8f};
    quat_log(&axis_only, &back);
    expect_quat(back, 0, 0, 0.6f * pi / 2, 0.8f * pi / 2, 1e-6f);
    Quaternion quarter = {1, 0, 0, 1};
    quat_log(&quarter, &back);
    expect_quat(back, 0, 0, 0, pi / 4, 1e-6f);
    Quaternion a, b, d;
    quat_from_axis_angle(0.2f, 0, 1, 0, &a);
    quat_from_axis_angle(0.9f, 0, 1, 0, &b);
    quat_lndif(&a, &b, &d);
    expect_quat(d, 0, 0, 0.35f, 0, 1e-5f);
}

TEST(Quaternion, Print) {
    Quaternion q = {1, -0.5f, 0, 12.25f};
    testing::internal::CaptureStdout();
    quat_print(&q);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "w:     1.000 x:    -0.500 y:     0.000 z:    12.250\n");
}

}  // namespace
