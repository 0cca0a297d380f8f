// Vector and matrix arithmetic: the documented examples, the zero guards, and
// outputs that alias their inputs.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include "scene/scene.h"

namespace {

// An absolute bound, which suits the results here because they stay within single digits.
constexpr float tolerance = 1e-6f;
// Rounded to float, this is not exactly a right angle: its cosine is about -4e-8. Entries that
// ought to be zero after a quarter turn therefore need the tolerance.
constexpr float half_pi = 1.5707963267948966f;

// With eps 0 the match must be exact, except that -0 still counts as equal to 0.
void expect_vec(const Vector& v, float x, float y, float z, float eps = tolerance) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// The matrix has three rows and four columns, so this also requires the fourth column, the
// translation, to be zero.
void expect_identity(const Matrix& m, float eps = tolerance) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], i == j ? 1.0f : 0.0f, eps) << i << j;
}

// Fills the matrix row by row, the fourth entry of each row being its translation. Callers must
// give exactly twelve values: fewer leave entries unset, more run past the array.
Matrix make(std::initializer_list<float> entries) {
    Matrix m;
    std::copy(entries.begin(), entries.end(), &m.m[0][0]);
    return m;
}

TEST(VectorMath, ZeroGuardsAndLengths) {
    Vector zero = {0, 0, 0}, neg_zero = {-0.0f, -0.0f, 0.0f}, out;
    // A zero vector reports length 1, so code that divides by a length leaves it at zero and makes
    // no NaN. Distance follows the same rule for equal points.
    EXPECT_EQ(vec_length(&zero), 1.0f);
    EXPECT_EQ(vec_length(&neg_zero), 1.0f);
    EXPECT_EQ(vec_distance(&zero, &zero), 1.0f);
    Vector p = {3, 0, 4};
    EXPECT_EQ(vec_length(&p), 5.0f);
    vec_normalize(&zero, &out);
    expect_vec(out, 0, 0, 0, 0);
    vec_normalize(&p, &out);
    expect_vec(out, 0.6f, 0, 0.8f);
    // The factor is s divided by the squared length, not by the length.
    Vector two = {2, 0, 0};
    // The squared length is 4, so the factor is 2 / 4 = 0.5 and the result has length 1, not 2.
    vec_rescale(&two, 2, &out);
    expect_vec(out, 1, 0, 0, 0);
    vec_rescale(&neg_zero, 5, &out);
    expect_vec(out, 0, 0, 0, 0);
    // Only true zeros are guarded: a tiny vector is divided by its tiny length.
    Vector tiny = {1e-10f, 0, 0};
    // The squared length is about 1e-20, so the factor is 1e-10 / 1e-20 = 1e10, which brings x to
    // 1. A guard with a small threshold would fail here.
    vec_rescale(&tiny, 1e-10f, &out);
    EXPECT_NEAR(out.x, 1.0f, 1e-5f);
    // cos of the angle, zero lengths counting as 1.
    Vector a = {1, 0, 0}, b = {1, 1, 0};
    EXPECT_NEAR(vec_cos_angle(&a, &b), std::sqrt(0.5f), tolerance);
    // The dot product is 0 and the zero vector's length counts as 1, so the quotient is 0 and not
    // NaN.
    EXPECT_EQ(vec_cos_angle(&zero, &b), 0.0f);
}

TEST(VectorMath, Products) {
    Vector x = {1, 0, 0}, y = {0, 1, 0}, out;
    vec_cross(&x, &y, &out);
    expect_vec(out, 0, 0, 1, 0);
    Vector a = {1, 2, 3}, b = {4, 5, 6};
    EXPECT_EQ(vec_dot(&a, &b), 32.0f);
    vec_lerp(&a, &b, 0.5f, &out);
    expect_vec(out, 2.5f, 3.5f, 4.5f, 0);
    // The two numbers weight the inputs: 2 * (1,2,3) - (4,5,6) = (-2,-1,0).
    vec_combine(&a, &b, 2, -1, &out);
    expect_vec(out, -2, -1, 0, 0);
    vec_midpoint(&a, &b, &out);
    expect_vec(out, 2.5f, 3.5f, 4.5f, 0);
    EXPECT_EQ(vec_equal(&a, &a), 1);
    EXPECT_EQ(vec_equal(&a, &b), 0);
}

// The inverse has to undo the translation in the turned frame, as minus the inverse rotation
// applied to (1,2,3). That rotation takes (1,2,3) to (-2,1,3), which gives the expected (2,-1,-3).
TEST(MatrixMath, InverseOfRotationWithTranslation) {
    // Rotation about z by 90 degrees with translation (1, 2, 3).
    Matrix m;
    mat_rotate_z(half_pi, &m);
    m.m[0][3] = 1;
    m.m[1][3] = 2;
    m.m[2][3] = 3;
    Matrix inv, product;
    ASSERT_EQ(mat_inverse(&m, &inv), err_ok);
    Matrix expected;
    mat_rotate_z(-half_pi, &expected);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(inv.m[i][j], expected.m[i][j], tolerance);
    EXPECT_NEAR(inv.m[0][3], 2, tolerance);
    EXPECT_NEAR(inv.m[1][3], -1, tolerance);
    EXPECT_NEAR(inv.m[2][3], -3, tolerance);
    // Multiplying in both orders shows that the result is an inverse from the left and from the
    // right.
    mat_mul(&inv, &m, &product);
    expect_identity(product);
    mat_mul(&m, &inv, &product);
    expect_identity(product);
}

TEST(MatrixMath, SingularMatricesGiveIdentityAnd13) {
    using Inverse = int (*)(const Matrix*, Matrix*);
    for (Inverse inverse : {mat_inverse, mat_invscale}) {
        for (int zero_row = 0; zero_row < 3; ++zero_row) {
            Matrix m = make({5, 6, 7, 8, 1, 2, 3, 4, 9, 1, 2, 3});
            // The middle row gets negative zeros, so the singular check must treat -0 as zero. The
            // translation column stays as it was and does not make the matrix invertible.
            for (int j = 0; j < 3; ++j) m.m[zero_row][j] = zero_row == 1 ? -0.0f : 0.0f;
            // Filled with nines so that the identity found afterwards must have been written by
            // the failing call.
            Matrix out = make({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
            EXPECT_EQ(inverse(&m, &out), err_singular);
            EXPECT_STREQ(scene_error_text(13), "cannot inverse singular matrix");
            expect_identity(out, 0);
        }
    }
}

// Each row is divided by its squared length, so a product gives the coordinate along that axis.
// For p = (3,4,8) these are 8/4 = 2, -3/1 = -3 and 32/16 = 2. This relies on the axes being
// perpendicular.
TEST(MatrixMath, InvscaleGivesCoordinatesAlongAxes) {
    // Perpendicular axes of lengths 2, 1 and 4.
    Matrix axes = make({0, 2, 0, 7, -1, 0, 0, 8, 0, 0, 4, 9});
    Matrix m;
    ASSERT_EQ(mat_invscale(&axes, &m), err_ok);
    Vector p = {3, 4, 8}, out;
    // The normal transform leaves out the translation, so the 7, 8 and 9 in the fourth column do
    // not enter the result.
    mat_mul_normal(&m, &p, &out);
    expect_vec(out, 2, -3, 2);
    // The fourth column is carried over unchanged and not inverted.
    EXPECT_EQ(m.m[1][3], 8.0f);
}

// A positive angle turns x towards -y, y towards -z and z towards -x, the opposite of the usual
// counterclockwise sense. The other rotation tests build on this direction.
TEST(MatrixMath, RotationsMoveAxes) {
    struct Case {
        Matrix* (*rotate)(float, Matrix*);
        Vector in, out;
    };
    const Case cases[] = {
        {mat_rotate_x, {0, 1, 0}, {0, 0, -1}},
        {mat_rotate_y, {0, 0, 1}, {-1, 0, 0}},
        {mat_rotate_z, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        Matrix m;
        Vector out;
        c.rotate(half_pi, &m);
        mat_mul_point(&m, &c.in, &out);
        expect_vec(out, c.out.x, c.out.y, c.out.z);
    }
}

TEST(MatrixMath, TransposeKeepsTranslationAndNormalizeRows) {
    Matrix m = make({1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12}), t;
    // Only the 3 by 3 part is mirrored, and 10, 11 and 12 stay in the fourth column.
    mat_transpose(&m, &t);
    Matrix expected = make({1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12});
    EXPECT_EQ(std::memcmp(&t, &expected, sizeof t), 0);
    Matrix scaled = make({3, 0, 4, 5, 0, 0, 0, 6, 0, 2, 0, 7}), n;
    // Each row is scaled to length 1 without its translation: (3,0,4) becomes (0.6,0,0.8) and
    // keeps its 5. The zero row stays zero and is no error.
    EXPECT_EQ(mat_normalize(&scaled, &n), err_ok);
    Matrix unit = make({0.6f, 0, 0.8f, 5, 0, 0, 0, 6, 0, 1, 0, 7});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(n.m[i][j], unit.m[i][j], tolerance);
}

TEST(MatrixMath, MulAppliesRightOperandFirst) {
    Vector shift = {1, 0, 0}, p = {0, 1, 0}, out;
    Matrix r, t, rt, pre;
    mat_rotate_z(half_pi, &r);
    mat_translation(&shift, &t);
    mat_mul(&r, &t, &rt);  // translate, then rotate
    // The shift takes (0,1,0) to (1,1,0), and the turn then takes that to (1,-1,0). In the other
    // order the result would be (2,0,0).
    mat_mul_point(&rt, &p, &out);
    expect_vec(out, 1, -1, 0);
    mat_pretrans(&shift, &r, &pre);
    // Compared bit for bit, so mat_pretrans must give exactly the product r * t and not merely
    // something close to it.
    EXPECT_EQ(std::memcmp(&pre, &rt, sizeof pre), 0);
    Vector s = {2, 3, 4};
    mat_scaling(&s, &t);
    mat_mul_normal(&t, &s, &out);
    expect_vec(out, 4, 9, 16, 0);
}

TEST(MatrixMath, EulerAngles) {
    Matrix id;
    Vector e;
    mat_identity(&id);
    mat_to_euler(&id, &e);
    expect_vec(e, 0, 0, 0, 0);
    // m[2][0] a rounding step beyond 1, as float products can leave it.
    Matrix m = make({0, 0, -1, 0, 0, 1, 0, 0, 1.0000001f, 0, 0, 0});
    mat_to_euler(&m, &e);
    // The arcsine of a value just above 1 is NaN, so the entry has to be limited to the range -1
    // to 1 before the angle is taken.
    EXPECT_FALSE(std::isnan(e.x) || std::isnan(e.y) || std::isnan(e.z));
    EXPECT_NEAR(e.y, half_pi, tolerance);
    Matrix below = m;
    below.m[2][0] = -1.0000001f;
    mat_to_euler(&below, &e);
    EXPECT_NEAR(e.y, -half_pi, tolerance);
    // A rotation about x alone comes back as that angle.
    Matrix rx;
    mat_rotate_x(0.5f, &rx);
    // mat_rotate_x turns the opposite way from the one mat_to_euler measures, so the matrix is
    // transposed first. Without that the angle would come back as -0.5.
    mat_transpose(&rx, &rx);
    mat_to_euler(&rx, &e);
    expect_vec(e, 0.5f, 0, 0);
}

// Every operation whose output has the type of an input, run once into a
// separate output and once into the input itself: the results must agree.
TEST(MathAliasing, OutputMayBeAnInput) {
    const Vector va = {1.5f, -2.0f, 3.25f}, vb = {-0.5f, 4.0f, 2.0f};
    // A rotation with a translation, so it can be inverted, and the inverse operations are
    // compared on real results and not on the identity they give for a singular matrix.
    const Matrix ma = make({0.8f, -0.6f, 0, 1, 0.6f, 0.8f, 0, 2, 0, 0, 1, 3});
    const Matrix mb = make({1, 2, 3, 4, 0, 1, 5, 6, 2, 0, 1, -1});

    // `binary` ops read both inputs, so the output may also be the second one.
    using VecOp = std::function<void(const Vector*, const Vector*, Vector*)>;
    struct VecCase {
        const char* name;
        bool binary;
        VecOp op;
    };
    const VecCase vec_ops[] = {
        {"add", true, [](auto a, auto b, auto o) { vec_add(a, b, o); }},
        {"sub", true, [](auto a, auto b, auto o) { vec_sub(a, b, o); }},
        {"mul", true, [](auto a, auto b, auto o) { vec_mul(a, b, o); }},
        {"cross", true, [](auto a, auto b, auto o) { vec_cross(a, b, o); }},
        {"midpoint", true, [](auto a, auto b, auto o) { vec_midpoint(a, b, o); }},
        {"lerp", true, [](auto a, auto b, auto o) { vec_lerp(a, b, 0.25f, o); }},
        {"combine", true, [](auto a, auto b, auto o) { vec_combine(a, b, 2, 3, o); }},
        {"scale", false, [](auto a, auto, auto o) { vec_scale(a, 1.5f, o); }},
        {"rescale", false, [](auto a, auto, auto o) { vec_rescale(a, 2, o); }},
        {"negate", false, [](auto a, auto, auto o) { vec_negate(a, o); }},
        {"normalize", false, [](auto a, auto, auto o) { vec_normalize(a, o); }},
        {"copy", false, [](auto a, auto, auto o) { vec_copy(a, o); }},
    };
    for (const VecCase& c : vec_ops) {
        Vector separate, first = va, second = vb;
        c.op(&va, &vb, &separate);
        // If an operation stored a component before it had finished reading its input, later
        // components would use the new value. Cross products and matrix products are the most
        // exposed to this.
        c.op(&first, &vb, &first);
        EXPECT_EQ(std::memcmp(&first, &separate, sizeof separate), 0) << c.name;
        // The remaining operations ignore their second argument, so writing into it would not
        // overlap anything they read.
        if (!c.binary) continue;
        c.op(&va, &second, &second);
        EXPECT_EQ(std::memcmp(&second, &separate, sizeof separate), 0) << c.name;
    }

    using MatOp = std::function<void(const Matrix*, const Matrix*, Matrix*)>;
    const std::pair<const char*, MatOp> mat_ops[] = {
        {"add", [](auto a, auto b, auto o) { mat_add(a, b, o); }},
        {"sub", [](auto a, auto b, auto o) { mat_sub(a, b, o); }},
        {"mul", [](auto a, auto b, auto o) { mat_mul(a, b, o); }},
        {"mul reversed", [](auto a, auto b, auto o) { mat_mul(b, a, o); }},
        {"transpose", [](auto a, auto, auto o) { mat_transpose(a, o); }},
        {"inverse", [](auto a, auto, auto o) { mat_inverse(a, o); }},
        {"invscale", [](auto a, auto, auto o) { mat_invscale(a, o); }},
        {"normalize", [](auto a, auto, auto o) { mat_normalize(a, o); }},
        {"pretrans", [&](auto a, auto, auto o) { mat_pretrans(&va, a, o); }},
        {"copy", [](auto a, auto, auto o) { mat_copy(a, o); }},
    };
    for (const auto& [name, op] : mat_ops) {
        Matrix separate, first = ma;
        op(&ma, &mb, &separate);
        op(&first, &mb, &first);
        EXPECT_EQ(std::memcmp(&first, &separate, sizeof separate), 0) << name;
        // This runs for the one-input operations too, where the second matrix is merely another
        // output and the comparison holds in any case.
        Matrix second = mb;
        op(&ma, &second, &separate);
        op(&ma, &second, &second);
        EXPECT_EQ(std::memcmp(&second, &separate, sizeof separate), 0) << name;
    }

    // Point and normal transforms into the vector they read.
    for (auto op : {mat_mul_point, mat_mul_normal}) {
        Vector separate, same = va;
        op(&ma, &va, &separate);
        op(&ma, &same, &same);
        EXPECT_EQ(std::memcmp(&same, &separate, sizeof same), 0);
    }
}

TEST(MathPrint, Formats) {
    Vector v = {1, -2.5f, 1000};
    Matrix m = make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Both prints go into a single capture, so the expected text is the vector line followed by
    // the three matrix rows. Numbers are ten characters wide with three decimals.
    testing::internal::CaptureStdout();
    vec_print(&v);
    mat_print(&m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "x:     1.000 y:    -2.500 z:  1000.000\n"
              "xx:     1.000 xy:     2.000 xz:     3.000 xw:     4.000\n"
              "yx:     5.000 yy:     6.000 yz:     7.000 yw:     8.000\n"
              "zx:     9.000 zy:    10.000 zz:    11.000 zw:    12.000\n");
}

// Success has no text of its own: err_ok gives the same words as an unknown code. Negative codes
// and codes beyond the known ones must reach the fallback too, and not index outside a table.
TEST(ErrorText, CodesAndFallback) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {err_ok, "internal error"},
        {err_nomem, "not enough memory"},
        {err_badframe, "invalid frame number"},
        {err_spline, "less than 2 keys in spline"},
        {err_exists, "object already exist"},
        {err_internal, "internal error"},
        // Values without a code of their own.
        {16, "internal error"},
        {99, "internal error"},
        {-1, "internal error"},
    };
    for (const Case& c : cases) EXPECT_STREQ(scene_error_text(c.code), c.text) << c.code;
}

}  // namespace
