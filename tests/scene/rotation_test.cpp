// Rotation tracks: control quaternions, spline and slerp evaluation, extra turns.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "scene/scene.h"
#include "tests/scene/scene_builders.h"

namespace {

using namespace scene_test;

constexpr float pi = 3.14159265358979f;

Quaternion rotation_at(Track* track, float frame) {
    Quaternion q = {NAN, NAN, NAN, NAN};
    EXPECT_EQ(track_eval_rotation(track, frame, &q), err_ok) << frame;
    return q;
}

// The angle about z of a rotation quaternion about z, in (-pi, pi].
float z_angle(const Quaternion& q) {
    Matrix m;
    quat_to_matrix(&q, &m);
    return std::atan2(m.m[1][0], m.m[0][0]);
}

class RotationTrack : public ::testing::Test {
protected:
    void SetUp() override { scene_init(0); }
    void TearDown() override { scene_init(0); }
};

TEST_F(RotationTrack, SetupResults) {
    EXPECT_EQ(spline_init_rotation(nullptr), err_nullptr);
    TrackPtr one(new_rotation_track(0, {{0, 0.5f, 0, 0, 1}}));
    EXPECT_EQ(spline_init_rotation(one.get()), err_spline);
    // A one-key track still has its orientation.
    Quaternion q = rotation_at(one.get(), 7);
    EXPECT_TRUE(quat_equal(&q, &one->keys->quat));
    Quaternion out = {9, 9, 9, 9};
    EXPECT_EQ(track_eval_rotation(one.get(), -1, &out), err_badframe);
    EXPECT_EQ(out.w, 9);
    TrackPtr empty(new_track(0, {}));
    EXPECT_EQ(track_eval_rotation(empty.get(), 1, &out), err_nullptr);
    EXPECT_EQ(spline_eval_rotation(empty.get(), 1, &out), err_nullptr);
    EXPECT_EQ(out.w, 9);
}

TEST_F(RotationTrack, IdenticalKeysGiveControlsEqualToTheKey) {
    // The second key turns by 0: both keys hold one orientation. With tension the
    // controls depend on the logarithm between the keys, which is zero here.
    for (float angle : {0.0f, 0.7f}) {
        TrackPtr t(new_rotation_track(
            0, {{0, angle, 0, 1, 0, 0.5f, 0.2f, 0.1f}, {20, 0, 1, 0, 0, 0.5f, -0.3f, 0.4f}}));
        for (const Key* k = t->keys; k; k = k->next) {
            EXPECT_TRUE(quat_equal(&k->ctrl_a, &k->quat)) << angle;
            EXPECT_TRUE(quat_equal(&k->ctrl_b, &k->quat)) << angle;
        }
        Quaternion mid = rotation_at(t.get(), 10);
        EXPECT_NEAR(mid.w, t->keys->quat.w, 1e-6f);
        EXPECT_NEAR(mid.y, t->keys->quat.y, 1e-6f);
    }
}

TEST_F(RotationTrack, SplineFollowsKeysAboutOneAxis) {
    TrackPtr t(new_rotation_track(0, {{0, 0, 0, 0, 1}, {10, 1, 0, 0, 1}, {20, 1, 0, 0, 1}}));
    EXPECT_NEAR(z_angle(rotation_at(t.get(), 0)), 0, 1e-5f);
    EXPECT_NEAR(z_angle(rotation_at(t.get(), 10)), 1, 1e-5f);
    EXPECT_NEAR(z_angle(rotation_at(t.get(), 20)), 2, 1e-5f);
    EXPECT_NEAR(z_angle(rotation_at(t.get(), 30)), 2, 1e-5f);  // held after the last key
    float previous = 0;
    for (int f = 1; f <= 20; ++f) {  // monotonic between the keys
        float a = z_angle(rotation_at(t.get(), static_cast<float>(f)));
        EXPECT_GT(a, previous) << f;
        previous = a;
    }
}

TEST_F(RotationTrack, SpinCounts) {
    // Accumulated angles 7 (spin 1), -7 (spin -1) and 5 (spin 0) apart, about z.
    // The extra turn lengthens the quaternion arc from the first key's quaternion
    // to the second's by a half-turn in the arc's direction: for 7 the direct arc
    // turns by 7 - 4 pi and the spin adds -2 pi; for -7 it turns by -7 + 4 pi and
    // the spin of -1 takes 2 pi away; 5 lies within a turn.
    struct Case {
        float angle;
        float expected_turn;  // total angle turned from key to key
    };
    for (Case c : {Case{7, 7 - 6 * pi}, {-7, -7 + 2 * pi}, {5, 5}}) {
        TrackPtr t(new_rotation_track(0, {{0, 0, 0, 0, 1}, {100, c.angle, 0, 0, 1}}));
        float turned = 0, previous = 0;
        for (int i = 1; i <= 1000; ++i) {
            float a = z_angle(rotation_at(t.get(), i * 0.1f));
            float step = std::remainder(a - previous, 2 * pi);
            EXPECT_LT(std::fabs(step), 0.2f) << c.angle << " at " << i * 0.1f;
            turned += step;
            previous = a;
        }
        EXPECT_NEAR(turned, c.expected_turn, 2e-3f) << c.angle;
    }
}

TEST_F(RotationTrack, MoreThanAFullTurnBetweenKeysTurnsFully) {
    // 2 pi + 1 radians between two keys: the spin makes the object go round more
    // than once, ending at the key's orientation.
    TrackPtr t(new_rotation_track(0, {{0, 0, 0, 0, 1}, {50, 2 * pi + 1, 0, 0, 1}}));
    float turned = 0, previous = 0;
    for (int i = 1; i <= 5000; ++i) {
        float a = z_angle(rotation_at(t.get(), i * 0.01f));
        turned += std::remainder(a - previous, 2 * pi);
        previous = a;
    }
    EXPECT_GT(std::fabs(turned), 2 * pi);
    EXPECT_NEAR(std::remainder(turned - 1, 2 * pi), 0, 1e-3f);
}

TEST_F(RotationTrack, SlerpOptionIgnoresControls) {
    scene_init(opt_slerp);
    TrackPtr t(new_rotation_track(0, {{0, 0, 0, 0, 1}, {10, 1, 0, 0, 1}, {20, 1, 0, 0, 1}}));
    for (Key* k = t->keys; k; k = k->next) k->ctrl_a = k->ctrl_b = {NAN, NAN, NAN, NAN};
    for (int f = 0; f <= 25; ++f) {
        float expected = std::min(f, 20) * 0.1f;
        EXPECT_NEAR(z_angle(rotation_at(t.get(), static_cast<float>(f))), expected, 1e-5f) << f;
    }
    // Repeat flags wrap the slerp too.
    t->flags = track_repeat;
    EXPECT_NEAR(z_angle(rotation_at(t.get(), 25)), 0.5f, 1e-5f);
}

TEST_F(RotationTrack, RepeatWrapsAndZeroLengthHoldsFirstKey) {
    TrackPtr t(
        new_rotation_track(track_loop, {{0, 0, 0, 0, 1}, {10, 1, 0, 0, 1}, {20, -1, 0, 0, 1}}));
    for (float f : {2.5f, 7.0f, 13.0f}) {
        Quaternion a = rotation_at(t.get(), f), b = rotation_at(t.get(), f + 40);
        EXPECT_NEAR(a.w, b.w, 1e-6f) << f;
        EXPECT_NEAR(a.z, b.z, 1e-6f) << f;
    }
    TrackPtr flat(new_rotation_track(track_repeat, {{0, 0.5f, 0, 0, 1}, {0, 1, 0, 0, 1}}));
    for (int32_t options : {0, static_cast<int32_t>(opt_slerp)}) {
        scene_init(options);
        Quaternion q = rotation_at(flat.get(), 3);
        EXPECT_TRUE(quat_equal(&q, &flat->keys->quat)) << options;
    }
}

}  // namespace
