// Where the picture lands in the window.
#include <gtest/gtest.h>

#include <cstdlib>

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
             // Whole rows: n x n pixels, or n rows high and 4:3 in the CRT's shape.
             Case{1920, 1080, true, true, {160, 40, 1600, 1000}},
             Case{1920, 1080, false, true, {293, 40, 1333, 1000}},  // n = 5
             Case{1600, 1200, false, true, {0, 0, 1600, 1200}},     // n = 6: exact
             Case{960, 720, false, true, {80, 60, 800, 600}},       // the default window
             Case{1280, 1024, false, true, {106, 112, 1067, 800}},  // n = 5 is too wide
             Case{200, 100, true, true, {-60, -50, 320, 200}},      // never below 1
             Case{200, 100, false, true, {-33, -50, 267, 200}},
         }) {
        platform::ScreenRect r = platform::screen_rect(c.w, c.h, c.square, c.integer);
        EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.expected.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.expected.h) << c.w << "x" << c.h;
    }
}

TEST(ScreenRect, WholeRowsKeepTheCrtShapeAtEverySize) {
    for (int w = 320; w <= 3840; w += 37) {
        for (int h = 200; h <= 2160; h += 41) {
            platform::ScreenRect r = platform::screen_rect(w, h, false, true);
            EXPECT_EQ(r.h % 200, 0) << w << "x" << h;
            EXPECT_LE(std::abs(3 * r.w - 4 * r.h), 2) << w << "x" << h;  // 4:3 to a pixel
            // The largest that fits: one more row per picture row would not.
            int n = r.h / 200;
            EXPECT_TRUE(n == 1 || (r.w <= w && r.h <= h)) << w << "x" << h;
            EXPECT_TRUE(200 * (n + 1) > h || (4 * 200 * (n + 1) + 1) / 3 > w) << w << "x" << h;
        }
    }
}

// A picture of another size fills a 4:3 screen, or keeps its own aspect with
// square pixels; whole rows are counted in its own rows.
TEST(ScreenRect, PicturesOfOtherSizesKeepTheirShape) {
    struct Case {
        int pic_w, pic_h, w, h;
        bool square, integer;
        platform::ScreenRect expected;
    };
    for (Case c : {
             Case{640, 480, 1920, 1080, false, false, {240, 0, 1440, 1080}},
             Case{640, 480, 1920, 1080, true, false, {240, 0, 1440, 1080}},
             Case{1280, 720, 1920, 1080, false, false, {240, 0, 1440, 1080}},  // stretched
             Case{1280, 720, 1920, 1080, true, false, {0, 0, 1920, 1080}},
             Case{1280, 720, 1000, 1000, true, false, {0, 219, 1000, 562}},
             Case{640, 480, 1920, 1080, true, true, {320, 60, 1280, 960}},  // n = 2
             Case{1280, 720, 1920, 1080, false, true, {480, 180, 960, 720}},
             Case{1280, 960, 800, 600, true, true, {-240, -180, 1280, 960}},  // never below 1
         }) {
        platform::ScreenRect r =
            platform::screen_rect(c.w, c.h, c.square, c.integer, c.pic_w, c.pic_h);
        EXPECT_EQ(r.x, c.expected.x) << c.pic_w << "x" << c.pic_h << " in " << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.expected.y) << c.pic_w << "x" << c.pic_h << " in " << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.expected.w) << c.pic_w << "x" << c.pic_h << " in " << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.expected.h) << c.pic_w << "x" << c.pic_h << " in " << c.w << "x" << c.h;
    }
}

// Windows and recordings: the show's 320 x 240 (or 320 x 200) times the scale,
// and for other pictures the scale times their width, 4:3 or their own shape.
TEST(OutputSize, IsTheScaleTimesThePictureInItsShape) {
    struct Case {
        int pic_w, pic_h, scale;
        bool square;
        int w, h;
    };
    for (Case c : {
             Case{320, 200, 3, false, 960, 720},
             Case{320, 200, 3, true, 960, 600},
             Case{320, 200, 1, false, 320, 240},
             Case{640, 480, 1, false, 640, 480},
             Case{1280, 720, 1, false, 1280, 960},
             Case{1280, 720, 2, true, 2560, 1440},
             Case{641, 361, 1, false, 641, 481},
         }) {
        platform::OutputSize s = platform::output_size(c.pic_w, c.pic_h, c.scale, c.square);
        EXPECT_EQ(s.w, c.w) << c.pic_w << "x" << c.pic_h << " at " << c.scale;
        EXPECT_EQ(s.h, c.h) << c.pic_w << "x" << c.pic_h << " at " << c.scale;
    }
}

}  // namespace
