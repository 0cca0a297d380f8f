// Spline set-up and evaluation of scalar, vector, colour, hide and morph tracks.
#include <gtest/gtest.h>
#include <cmath>
#include "scene/scene.h"
#include "tests/scene/scene_builders.h"

namespace {

using namespace scene_test;

float scalar_at(Track* track, float frame) {
    float v = NAN;
    EXPECT_EQ(track_eval_scalar(track, frame, &v), err_ok) << frame;
    return v;
}

TEST(Ease, Curve) {
    struct Case {
        float t, a, b, expected;
    };
    const Case cases[] = {
        {0.25f, 0.5f, 0.5f, 0.125f},
        {0.5f, 0.5f, 0.5f, 0.5f},
        {0.75f, 0.5f, 0.5f, 0.875f},
        {0.3f, 0, 0, 0.3f},  // no easing: t itself
        // 1 and 1 sum to 2 and are scaled to 0.5 and 0.5.
        {0.25f, 1, 1, 0.125f},
        {0.75f, 1, 1, 0.875f},
        // Ease-from alone: k = 1 / 1.5, the curve ends at 1 without NaN.
        {0.25f, 0.5f, 0, (1 / 1.5f / 0.5f) * 0.0625f},
        {0.75f, 0.5f, 0, (1 / 1.5f) * 1.0f},
        {1.0f, 0.5f, 0, 1.0f},
        // Ease-to alone.
        {0.0f, 0, 0.5f, 0.0f},
        {1.0f, 0, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(spline_ease(c.t, c.a, c.b), c.expected, 1e-6f)
            << c.t << " " << c.a << " " << c.b;
}

TEST(SplineInit, ResultsAndTwoKeyTangents) {
    EXPECT_EQ(spline_init(nullptr), err_nullptr);
    TrackPtr empty(new_track(0, {}));
    EXPECT_EQ(spline_init(empty.get()), err_nullptr);
    TrackPtr one(new_track(0, {{5, 7}}));
    EXPECT_EQ(spline_init(one.get()), err_spline);
    EXPECT_EQ(one->keys->ds[0], 0);

    TrackPtr two(new_track(0, {{0, 1, 10}, {10, 5, 30, 0, 0, /*tension*/ 0.5f}}));
    ASSERT_EQ(spline_init(two.get()), err_ok);
    const Key* k0 = two->keys;
    const Key* k1 = k0->next;
    EXPECT_EQ(k0->ds[0], 0);
    EXPECT_EQ(k0->dd[0], 4);
    EXPECT_EQ(k0->dd[1], 20);
    EXPECT_EQ(k1->dd[0], 0);
    EXPECT_EQ(k1->ds[0], 2);  // damped by the second key's tension
}

TEST(SplineEval, TwoKeysWithoutTensionAreLinear) {
    TrackPtr t(new_track(0, {{0, 1}, {10, 5}}));
    spline_init(t.get());
    for (float f : {0.0f, 1.0f, 2.5f, 5.0f, 7.5f, 10.0f})
        EXPECT_NEAR(scalar_at(t.get(), f), 1 + 0.4f * f, 1e-5f) << f;
}

TEST(SplineEval, KeysHoldAtAndAroundThem) {
    TrackPtr t(new_track(0, {{5, 1}, {10, 4}, {20, -2}, {30, 8}}));
    spline_init(t.get());
    EXPECT_EQ(scalar_at(t.get(), 0), 1);   // before the first key
    EXPECT_EQ(scalar_at(t.get(), 35), 8);  // after the last
    EXPECT_EQ(scalar_at(t.get(), 100), 8);
    // On a key, reached forward (end of an interval) and backward (start of one).
    for (float f : {5.0f, 10.0f, 20.0f, 30.0f, 20.0f, 10.0f})
        EXPECT_NEAR(scalar_at(t.get(), f),
                    f == 5    ? 1.0f
                    : f == 10 ? 4.0f
                    : f == 20 ? -2.0f
                              : 8.0f,
                    1e-5f)
            << f;
    float v = 42;
    EXPECT_EQ(track_eval_scalar(t.get(), -0.5f, &v), err_badframe);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(track_eval_scalar(nullptr, 1, &v), err_nullptr);
    TrackPtr empty(new_track(0, {}));
    EXPECT_EQ(track_eval_scalar(empty.get(), 1, &v), err_nullptr);
    EXPECT_EQ(v, 42);

    TrackPtr one(new_track(track_repeat, {{3, 7}}));
    for (float f : {0.0f, 3.0f, 50.0f}) EXPECT_EQ(scalar_at(one.get(), f), 7) << f;
}

TEST(SplineEval, CursorGivesSameValuesInAnyOrder) {
    TrackPtr t(new_track(0, {{0, 0}, {3, 2}, {7, -1}, {12, 5}, {20, 0}}));
    spline_init(t.get());
    std::vector<float> forward;
    for (int i = 0; i <= 40; ++i) forward.push_back(scalar_at(t.get(), i * 0.5f));
    for (int i = 40; i >= 0; --i) EXPECT_EQ(scalar_at(t.get(), i * 0.5f), forward[i]) << i;
}

TEST(SplineEval, RepeatAndLoopWrap) {
    for (int32_t flags : {track_repeat, track_loop}) {
        TrackPtr t(new_track(flags, {{0, 1}, {10, 6}, {25, -3}, {40, 1}}));
        spline_init(t.get());
        for (float f : {0.0f, 3.5f, 12.0f, 33.25f}) {
            float base = scalar_at(t.get(), f);
            EXPECT_NEAR(scalar_at(t.get(), f + 40), base, 1e-4f) << flags << " " << f;
            EXPECT_NEAR(scalar_at(t.get(), f + 120), base, 1e-4f) << flags << " " << f;
        }
        // The frame of the last key gives the value at frame 0.
        EXPECT_EQ(scalar_at(t.get(), 40), scalar_at(t.get(), 0));
    }
    // Without flags the value holds after the last key.
    TrackPtr plain(new_track(0, {{0, 1}, {10, 6}}));
    spline_init(plain.get());
    EXPECT_EQ(scalar_at(plain.get(), 12), 6);
}

TEST(SplineEval, ZeroLengthRepeatingTrackHoldsFirstKey) {
    for (int32_t flags : {track_repeat, track_loop}) {
        TrackPtr t(new_track(flags, {{0, 3, 4, 5}, {0, 9, 9, 9}}));
        spline_init(t.get());
        for (float f : {0.0f, 1.0f, 17.5f}) {
            Vector v;
            ASSERT_EQ(track_eval_vector(t.get(), f, &v), err_ok);
            EXPECT_EQ(v.x, 3);
            EXPECT_EQ(v.y, 4);
            EXPECT_EQ(v.z, 5);
        }
        TrackPtr hide(new_int_track(flags, {{0, 1}, {0, 0}}));
        int32_t hidden = -1;
        ASSERT_EQ(track_eval_hide(hide.get(), 4, &hidden), err_ok);
        EXPECT_EQ(hidden, 1);
    }
}

TEST(SplineEval, KeysSharingAFrameGiveNoNaN) {
    // Frames 0, 10, 10, 10, 20: intervals of zero length and tangents from them.
    TrackPtr t(new_track(0, {{0, 0}, {10, 1}, {10, 2}, {10, 3}, {20, 4}}));
    spline_init(t.get());
    for (int i = 0; i <= 40; ++i) EXPECT_FALSE(std::isnan(scalar_at(t.get(), i * 0.5f))) << i;
    EXPECT_EQ(scalar_at(t.get(), 20), 4);
    TrackPtr open(new_track(0, {{0, 0}, {0, 1}, {0, 2}}));
    spline_init(open.get());
    EXPECT_FALSE(std::isnan(scalar_at(open.get(), 0)));
}

TEST(SplineEval, VectorAndColourTracks) {
    TrackPtr pos(new_track(track_repeat, {{0, 0, 0, 0}, {10, 10, 20, 30}}));
    TrackPtr col(new_track(track_repeat, {{0, 0, 0, 0}, {10, 0.5f, 0.25f, 1}}));
    spline_init(pos.get());
    spline_init(col.get());
    Vector v;
    ASSERT_EQ(track_eval_vector(pos.get(), 5, &v), err_ok);
    EXPECT_NEAR(v.x, 5, 1e-5f);
    EXPECT_NEAR(v.y, 10, 1e-5f);
    EXPECT_NEAR(v.z, 15, 1e-5f);
    ASSERT_EQ(track_eval_vector(pos.get(), 12.5f, &v), err_ok);  // wrapped to 2.5
    EXPECT_NEAR(v.z, 7.5f, 1e-5f);
    // Colour tracks do not repeat: past the last key they hold its colour.
    Color c;
    ASSERT_EQ(track_eval_color(col.get(), 12.5f, &c), err_ok);
    EXPECT_EQ(c.r, 0.5f);
    EXPECT_EQ(c.g, 0.25f);
    EXPECT_EQ(c.b, 1);
    ASSERT_EQ(track_eval_color(col.get(), 5, &c), err_ok);
    EXPECT_NEAR(c.b, 0.5f, 1e-6f);
    EXPECT_EQ(track_eval_color(col.get(), -1, &c), err_badframe);
}

TEST(SplineInit, InteriorLoopAndOpenRules) {
    // Evenly spaced keys on a line: with tension, continuity and bias 0 every
    // tangent is the slope times the spacing, and the spline stays on the line.
    for (int32_t flags : {track_none, track_loop}) {
        TrackPtr t(new_track(flags, {{0, 0}, {10, 10}, {20, 20}, {30, 30}}));
        ASSERT_EQ(spline_init(t.get()), err_ok);
        for (Key* k = t->keys->next; k->next; k = k->next) {
            EXPECT_NEAR(k->ds[0], 10, 1e-5f);
            EXPECT_NEAR(k->dd[0], 10, 1e-5f);
        }
        if (flags == track_none) {
            EXPECT_NEAR(t->keys->dd[0], 10, 1e-5f);
            for (int i = 0; i <= 30; ++i) EXPECT_NEAR(scalar_at(t.get(), i), i, 1e-4f) << i;
        }
    }
    // Loop: the first key's incoming side is the key before the last one, shifted
    // by the track's length; its tangents follow the interior formulas.
    TrackPtr loop(new_track(track_loop, {{0, 0}, {10, 4}, {20, 8}, {30, 0}}));
    spline_init(loop.get());
    const Key* k0 = loop->keys;
    const Key* last = k0->next->next->next;
    // P = key at 20 (value 8) seen at -10, N = key at 10 (value 4): half = 10.
    EXPECT_NEAR(k0->ds[0], 0.5f * (0 - 8) + 0.5f * (4 - 0), 1e-5f);
    EXPECT_NEAR(k0->dd[0], 0.5f * (0 - 8) + 0.5f * (4 - 0), 1e-5f);
    EXPECT_NEAR(last->ds[0], 0.5f * (0 - 8) + 0.5f * (4 - 0), 1e-5f);
    // Tension 1 flattens an interior key.
    TrackPtr tense(new_track(0, {{0, 0}, {10, 5, 0, 0, 0, /*tension*/ 1}, {20, 0}}));
    spline_init(tense.get());
    EXPECT_EQ(tense->keys->next->ds[0], 0);
    EXPECT_EQ(tense->keys->next->dd[0], 0);
}

TEST(HideTrack, StepsForward) {
    TrackPtr t(new_int_track(0, {{10, 1}, {20, 0}}));
    int32_t hidden = -1;
    for (int f = 0; f <= 30; ++f) {
        ASSERT_EQ(track_eval_hide(t.get(), static_cast<float>(f), &hidden), err_ok);
        EXPECT_EQ(hidden, f >= 10 && f <= 20 ? 1 : 0) << f;
    }
    ASSERT_EQ(track_eval_hide(t.get(), 20.5f, &hidden), err_ok);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(track_eval_hide(nullptr, 1, &hidden), err_nullptr);
    EXPECT_EQ(hidden, 0);
    hidden = 5;
    EXPECT_EQ(track_eval_hide(t.get(), -1, &hidden), err_badframe);
    EXPECT_EQ(hidden, 5);
    // Repeating: frame 35 of a 20-frame track is frame 15.
    TrackPtr r(new_int_track(track_repeat, {{10, 1}, {20, 0}}));
    ASSERT_EQ(track_eval_hide(r.get(), 35, &hidden), err_ok);
    EXPECT_EQ(hidden, 1);
    ASSERT_EQ(track_eval_hide(r.get(), 45, &hidden), err_ok);
    EXPECT_EQ(hidden, 0);
}

TEST(MorphTrack, PartnersAndAlpha) {
    TrackPtr t(new_int_track(track_repeat, {{0, 3}, {10, 5}}));
    struct Case {
        float frame;
        int32_t from, to;
        float alpha;
    };
    // Not wrapped even with the repeat flag.
    const Case cases[] = {
        {0, 3, 5, 0}, {5, 3, 5, 0.5f}, {10, 3, 5, 1}, {12, 3, 5, 1}, {25, 3, 5, 1}};
    for (const Case& c : cases) {
        Morph m = {-1, -1, -1};
        ASSERT_EQ(track_eval_morph(t.get(), c.frame, &m), err_ok);
        EXPECT_EQ(m.from, c.from) << c.frame;
        EXPECT_EQ(m.to, c.to) << c.frame;
        EXPECT_NEAR(m.alpha, c.alpha, 1e-6f) << c.frame;
    }
    // Before the first key and on a single key: from the key to itself.
    TrackPtr late(new_int_track(0, {{4, 7}, {8, 9}}));
    Morph m;
    ASSERT_EQ(track_eval_morph(late.get(), 2, &m), err_ok);
    EXPECT_EQ(m.from, 7);
    EXPECT_EQ(m.to, 7);
    EXPECT_EQ(m.alpha, 1);
    m = {1, 2, 3};
    EXPECT_EQ(track_eval_morph(nullptr, 2, &m), err_nullptr);
    EXPECT_EQ(track_eval_morph(late.get(), -2, &m), err_badframe);
    EXPECT_EQ(m.from, 1);
}

}  // namespace
