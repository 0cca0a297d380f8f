// Where the picture lands in the window.
#include <gtest/gtest.h>

#include "platform/screen_rect.h"

namespace {

TEST(ScreenRect, FitsTheShapeAndCentresIt) {
    struct Case {
        int w, h;
        bool square, integer;
        platform::ScreenRect expected;
    };
    for (Case c : {
             Case{960, 720, false, false, {0, 0, 960, 720}},
             Case{1920, 1080, false, false, {240, 0, 1440, 1080}},  // pillars
             Case{800, 800, false, false, {0, 100, 800, 600}},      // letterbox
             Case{1920, 1080, true, false, {96, 0, 1728, 1080}},
             Case{640, 400, true, false, {0, 0, 640, 400}},
             // Whole pixels: n x n, or n x round(1.2 n) in the CRT's shape.
             Case{1920, 1080, true, true, {160, 40, 1600, 1000}},
             Case{1920, 1080, false, true, {320, 40, 1280, 1000}},  // n = 4: 4 x 5 blocks
             Case{1600, 1200, false, true, {0, 0, 1600, 1200}},     // n = 5: exact 5:6
             Case{960, 720, false, true, {160, 160, 640, 400}},     // 3 x 4 is too high
             Case{200, 100, true, true, {-60, -50, 320, 200}},      // never below 1
         }) {
        platform::ScreenRect r = platform::screen_rect(c.w, c.h, c.square, c.integer);
        EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.expected.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.expected.h) << c.w << "x" << c.h;
    }
}

}  // namespace
