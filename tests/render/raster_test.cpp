// The triangle fillers: fill rule, clipping, texture mapping, interpolation, and
// writes that stay inside the frame buffer for any coordinates.
#include "render/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <random>
#include <vector>

#include "display/display.h"
#include "render/draw_list.h"

namespace {

// written() compares with this value, so a fill that writes 170 would count as untouched; the flat
// colours in these tests write 1, 2, 3 or 9.
constexpr uint8_t background = 0xAA;
constexpr uint8_t guard_byte = 0x5A;

ScreenVertex at(int32_t x, int32_t y) { return {x, y, 1, 0, 0, 0}; }

// A frame buffer with guard bytes on both sides, made the render target.
class Filler : public ::testing::Test {
protected:
    // Larger than one whole frame of 320 by 200 = 64000 bytes, so a write misplaced by up to a
    // frame either way still lands in the guard bytes.
    static constexpr size_t guard = 64 * 1024;
    std::vector<uint8_t> memory = std::vector<uint8_t>(guard + screen_bytes + guard, guard_byte);
    // Taken when the fixture is built, before SetUp points the global target at memory. TearDown
    // must put it back, because memory is destroyed with the fixture.
    RenderTarget saved = render_target;

    void SetUp() override {
        std::fill_n(frame(), screen_bytes, background);
        render_into(frame(), screen_width, screen_height);
    }
    void TearDown() override { render_target = saved; }

    uint8_t* frame() { return memory.data() + guard; }
    uint8_t pixel(int x, int y) { return frame()[y * screen_width + x]; }
    bool written(int x, int y) { return pixel(x, y) != background; }
    void clear() { std::fill_n(frame(), screen_bytes, background); }

    bool guards_intact() const {
        const auto intact = [](auto first, auto last) {
            return std::all_of(first, last, [](uint8_t b) { return b == guard_byte; });
        };
        return intact(memory.begin(), memory.begin() + guard) &&
               intact(memory.end() - guard, memory.end());
    }
    // The fillers leave the final row and column free whatever the triangle covers; the tests of
    // odd or huge coordinates lean on this as a sign that clipping held.
    bool last_row_and_column_untouched() {
        for (int x = 0; x < screen_width; ++x)
            if (written(x, screen_height - 1)) return false;
        for (int y = 0; y < screen_height; ++y)
            if (written(screen_width - 1, y)) return false;
        return true;
    }
    std::vector<uint8_t> pixels() { return {frame(), frame() + screen_bytes}; }
    long written_count() {
        return std::count_if(frame(), frame() + screen_bytes,
                             [](uint8_t p) { return p != background; });
    }
};

// Texel value = its column, or its row.
Texture column_texture() {
    Texture t;
    // Texels are stored row by row, so the remainder is the column. With 256 columns the values 0
    // to 255 fit a byte without repeating.
    for (int i = 0; i < texture_size * texture_size; ++i) t[i] = uint8_t(i % texture_size);
    return t;
}
Texture row_texture() {
    Texture t;
    for (int i = 0; i < texture_size * texture_size; ++i) t[i] = uint8_t(i / texture_size);
    return t;
}

struct Triangle {
    const char* what;
    ScreenVertex a, b, c;
};

// A span runs from its left end up to but not including its right end, so where the edges coincide
// the span is empty. Rows follow the same rule, which empties the one-row case.
TEST_F(Filler, TrianglesWithoutAreaDrawNothing) {
    const Triangle cases[] = {
        {"one row", at(0, 5), at(10, 5), at(20, 5)},
        {"one point", at(7, 7), at(7, 7), at(7, 7)},
        {"middle on the long edge", at(0, 0), at(5, 5), at(10, 10)},
        {"vertical line", at(4, 0), at(4, 50), at(4, 100)},
    };
    const Texture texture = column_texture();
    for (const Triangle& t : cases) {
        fill_textured_triangle(t.a, t.b, t.c, texture);
        fill_flat_triangle(t.a, t.b, t.c);
        fill_gouraud_triangle(t.a, t.b, t.c);
        EXPECT_EQ(written_count(), 0) << t.what;
    }
}

// Row 0 has the ten pixels 0 to 9, row 9 has one and row 10 none. Leaving out the lower and right
// ends is what lets neighbouring triangles meet without overlap.
TEST_F(Filler, TopRowAndLeftEndAreDrawnBottomRowAndRightEndAreNot) {
    fill_flat_triangle(at(0, 0), at(10, 0), at(0, 10));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(written(x, y), y < 10 && x < 10 - y) << x << "," << y;
}

TEST_F(Filler, ScreenCoveringTriangleLeavesLastRowAndColumn) {
    // The long edge runs along x + y = 4000, far beyond the screen, so each pixel lies inside the
    // triangle and the missing row 199 and column 319 are due to clipping.
    fill_flat_triangle(at(-1000, -1000), at(5000, -1000), at(-1000, 5000));
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            ASSERT_EQ(written(x, y), x < screen_width - 1 && y < screen_height - 1)
                << x << "," << y;
}

TEST_F(Filler, ClippedTrianglesNeverReachLastRowOrColumn) {
    const Triangle cases[] = {
        {"across the whole screen", at(-50, -30), at(400, -30), at(-50, 300)},
        {"corner at the bottom right", at(100, 100), at(319, 150), at(200, 199)},
        {"right edge on column 319", at(319, 0), at(319, 199), at(0, 100)},
        {"beyond both limits", at(250, 150), at(500, 180), at(280, 400)},
    };
    for (const Triangle& t : cases) {
        clear();
        fill_flat_triangle(t.a, t.b, t.c);
        EXPECT_TRUE(last_row_and_column_untouched()) << t.what;
        EXPECT_GT(written_count(), 0) << t.what;
    }
}

TEST_F(Filler, TextureFollowsTheCornersAffinely) {
    const Texture texture = column_texture();
    // u runs from texel 0 at x = 0 to texel 256 at x = 256: one texel a pixel.
    fill_textured_triangle({0, 0, 0, 0, 0, 0}, {256, 0, 0, 0, 256 * 64, 0}, {0, 100, 0, 0, 0, 0},
                           texture);
    // One texel is 64 units. Row y ends near 256 - 256 * y / 100, and the check stops one pixel
    // earlier because the edge's rounding is not its subject; at row 50 it covers x = 0 to 126.
    for (int y : {0, 1, 50, 99})
        for (int x = 0; x < 256 - 256 * y / 100 - 1; ++x)
            ASSERT_EQ(pixel(x, y), x) << x << "," << y;
}

TEST_F(Filler, TextureCoordinatesWrap) {
    fill_textured_triangle({10, 10, 0, 0, 300 * 64, 0}, {60, 10, 0, 0, 300 * 64, 0},
                           {10, 60, 0, 0, 300 * 64, 0}, column_texture());
    fill_textured_triangle({100, 10, 0, 0, 0, 300 * 64}, {150, 10, 0, 0, 0, 300 * 64},
                           {100, 60, 0, 0, 0, 300 * 64}, row_texture());
    // 300 texels wrap to 300 - 256 = 44. All three corners carry the same coordinate, so the whole
    // triangle has it and reading the left edge is enough.
    for (int y = 10; y < 60; ++y) {
        EXPECT_EQ(pixel(10, y), 44) << y;
        EXPECT_EQ(pixel(100, y), 44) << y;
    }
}

TEST_F(Filler, GouraudInterpolatesIntensity) {
    // Intensity rises by 200 over 200 pixels, one a pixel, and is 0 down the whole left edge, so
    // each row reads x.
    fill_gouraud_triangle({0, 0, 0, 0, 0, 0}, {200, 0, 0, 200, 0, 0}, {0, 100, 0, 0, 0, 0});
    for (int y : {0, 30, 98})
        for (int x = 0; x < 200 - 2 * y - 1; ++x) ASSERT_EQ(pixel(x, y), x) << x << "," << y;
}

TEST_F(Filler, NarrowWidthIsClampedForTheGradients) {
    // The width of this sliver at its middle row wraps to -1413 (16.16), under
    // 1/16 pixel. The gradients are taken over -4096 instead: with u = 1 texel at
    // the middle corner only, u steps by 16 texels a pixel.
    fill_textured_triangle({395, -3107, 0, 0, 0, 0}, {20663, 16088, 0, 0, 64, 0},
                           {39000, 33454, 0, 0, 0, 0}, column_texture());
    int steps = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x + 1 < screen_width; ++x)
            if (written(x, y) && written(x + 1, y)) {
                // Taken modulo 256, so a step that passes the texture's end, from 240 to 0, also
                // counts as 16.
                ASSERT_EQ(uint8_t(pixel(x + 1, y) - pixel(x, y)), 16) << x << "," << y;
                ++steps;
            }
    EXPECT_GT(steps, 0);
}

// The fixed seed repeats the same 50 triangles on each run. The flat filler is left out because
// its colour depends on which corner comes first.
TEST_F(Filler, ArgumentOrderDoesNotChangeThePixels) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> x(-80, 400), y(-60, 260), uv(-20000, 40000), i(0, 255);
    Texture texture;
    for (auto& t : texture) t = uint8_t(rng());
    for (int n = 0; n < 50; ++n) {
        std::array<ScreenVertex, 3> v;
        for (ScreenVertex& c : v) c = {x(rng), y(rng), 7, i(rng), uv(rng), uv(rng)};
        std::array<int, 3> order = {0, 1, 2};
        std::vector<uint8_t> textured, gouraud;
        do {
            const ScreenVertex &a = v[order[0]], &b = v[order[1]], &c = v[order[2]];
            clear();
            fill_textured_triangle(a, b, c, texture);
            // pixels() has one byte for each screen pixel, so empty means that no order has been
            // drawn yet; the first picture becomes the reference for the other five.
            if (textured.empty()) textured = pixels();
            ASSERT_EQ(pixels(), textured) << n;
            clear();
            fill_gouraud_triangle(a, b, c);
            if (gouraud.empty()) gouraud = pixels();
            ASSERT_EQ(pixels(), gouraud) << n;
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST_F(Filler, FlatColourComesFromTheFirstArgument) {
    // Just the low byte of the colour reaches the frame: 0x301 writes 1. The rotations below let
    // each corner be first once.
    const ScreenVertex a{5, 50, 0x301, 0, 0, 0}, b{100, 0, 2, 0, 0, 0}, c{60, 120, 3, 0, 0, 0};
    for (const auto& [first, second, third] :
         {std::tuple{a, b, c}, std::tuple{b, c, a}, std::tuple{c, a, b}}) {
        clear();
        fill_flat_triangle(first, second, third);
        const auto px = pixels();
        EXPECT_EQ(std::count(px.begin(), px.end(), uint8_t(first.colour)), written_count());
        EXPECT_EQ(pixel(50, 50), uint8_t(first.colour));
    }
}

// Two triangles that share an edge: a convex quadrilateral cut along a diagonal.
// No pixel belongs to both, and each row of the union has no gap at the seam.
TEST_F(Filler, SharedEdgesAreCoveredExactlyOnce) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> cx(-60, 380), cy(-60, 260), r(4, 250),
        angle(0, 6.2831853);
    int quads = 0;
    while (quads < 300) {
        std::array<double, 4> angles;
        for (double& a : angles) a = angle(rng);
        std::sort(angles.begin(), angles.end());
        const double x0 = cx(rng), y0 = cy(rng), rx = r(rng), ry = r(rng);
        std::array<ScreenVertex, 4> p;
        // Angles in sorted order place the corners around an ellipse in turn. Rounding to whole
        // pixels can merge corners or line them up, hence the convexity test below.
        for (int k = 0; k < 4; ++k)
            p[k] = at(int32_t(std::lround(x0 + rx * std::cos(angles[k]))),
                      int32_t(std::lround(y0 + ry * std::sin(angles[k]))));
        bool convex = true;
        for (int k = 0; k < 4; ++k) {
            const ScreenVertex &a = p[k], &b = p[(k + 1) % 4], &c = p[(k + 2) % 4];
            // Each cross product must be above zero, which rejects a reversed, straight or
            // repeated corner. Without that the two halves could overlap and fail the coverage
            // check for no fault of the filler.
            convex &= int64_t(b.x - a.x) * (c.y - b.y) - int64_t(b.y - a.y) * (c.x - b.x) > 0;
        }
        if (!convex) continue;
        ++quads;

        clear();
        fill_flat_triangle(p[0], p[1], p[2]);
        const std::vector<uint8_t> first = pixels();
        clear();
        fill_flat_triangle(p[2], p[3], p[0]);
        const std::vector<uint8_t> second = pixels();
        for (int y = 0; y < screen_height; ++y) {
            int lo = screen_width, hi = -1, count = 0, both = 0;
            for (int x = 0; x < screen_width; ++x) {
                const int i = y * screen_width + x;
                const bool in_first = first[i] != background, in_second = second[i] != background;
                both += in_first && in_second;
                if (in_first || in_second) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                    ++count;
                }
            }
            ASSERT_EQ(both, 0) << "quad " << quads << " row " << y;
            // A seamless row has as many pixels as its extent: from 10 to 14 that is 5. A gap
            // makes count smaller, and a row the quadrilateral misses has count 0.
            ASSERT_TRUE(count == 0 || count == hi - lo + 1) << "quad " << quads << " row " << y;
        }
    }
}

TEST_F(Filler, ExtremeCoordinatesStayInsideTheFrame) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int32_t> near(-(1 << 20), 1 << 20), any(INT32_MIN, INT32_MAX);
    const Texture texture = column_texture();
    for (int n = 0; n < 3000; ++n) {
        // Even turns use the whole int32_t range, where the difference of two coordinates can
        // itself overflow; odd ones stay within 1048576 pixels, still far more than a 16.16
        // position can hold.
        auto& dist = n % 2 ? near : any;
        const ScreenVertex a{dist(rng), dist(rng), 9, dist(rng), dist(rng), dist(rng)};
        const ScreenVertex b{dist(rng), dist(rng), 9, dist(rng), dist(rng), dist(rng)};
        const ScreenVertex c{dist(rng), dist(rng), 9, dist(rng), dist(rng), dist(rng)};
        fill_textured_triangle(a, b, c, texture);
        fill_flat_triangle(a, b, c);
        fill_gouraud_triangle(a, b, c);
    }
    EXPECT_TRUE(guards_intact());
    EXPECT_TRUE(last_row_and_column_untouched());
}

TEST_F(Filler, TallerThanThirtyTwoBitsStaysInsideTheFrame) {
    // Every corner lies within the columns, but the height wraps: the edges'
    // steps are then garbage and only the clipped path keeps the spans inside.
    const ScreenVertex cases[][3] = {
        {at(0, INT32_MIN), at(100, 0), at(200, INT32_MAX)},
        {at(300, INT32_MIN), at(5, 100), at(0, INT32_MAX)},
        {at(10, -(1 << 30) - 5), at(300, 50), at(150, (1 << 30) + 5)},
    };
    // INT32_MAX - INT32_MIN wraps to -1 in 32 bits, and twice (1 << 30) + 5 is 2147483658, just
    // past INT32_MAX.
    for (const auto& t : cases) {
        fill_flat_triangle(t[0], t[1], t[2]);
        fill_textured_triangle(t[0], t[1], t[2], column_texture());
        fill_gouraud_triangle(t[0], t[1], t[2]);
    }
    EXPECT_TRUE(guards_intact());
    EXPECT_TRUE(last_row_and_column_untouched());
}

// A frame of another size than the show's: the fillers clip to its last row and
// column, and the projection centres on it.
TEST(RenderTarget, AFrameOfAnySizeIsClippedToAndCentredOn) {
    constexpr int w = 64, h = 48;
    // One extra row after the frame serves as a guard. The frame starts with the same byte, so
    // pixels left undrawn can be told from colour 1.
    std::vector<uint8_t> memory(w * h + w, guard_byte);
    const RenderTarget saved = render_target;
    render_into(memory.data(), w, h);
    fill_flat_triangle(at(-1000, -1000), at(5000, -1000), at(-1000, 5000));
    Camera camera{};
    camera.persp_x = camera.persp_y = 10.0f;
    const ScreenVertex centre = project_vertex({0, 0, 20, 0, 0}, camera);
    // Restored before the checks, since a failed ASSERT leaves the test at once and the target
    // would point to freed memory. The projection has to come earlier, as it centres on the
    // current target, here 64 / 2 and 48 / 2.
    render_target = saved;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(memory[y * w + x], x < w - 1 && y < h - 1 ? 1 : guard_byte) << x << "," << y;
    EXPECT_TRUE(std::all_of(memory.begin() + w * h, memory.end(),
                            [](uint8_t b) { return b == guard_byte; }));
    EXPECT_EQ(centre.x, 32);
    EXPECT_EQ(centre.y, 24);
}

}  // namespace
