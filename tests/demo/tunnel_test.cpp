// The tunnel: its tables, its frames and the offsets that carry on.
#include <gtest/gtest.h>

#include <algorithm>

#include "demo/effects.h"
#include "demo/show.h"
#include "platform/vga.h"
#include "tests/demo/effects_support.h"

namespace {

using Texture = std::array<uint8_t, tunnel_texture_bytes>;

constexpr uint8_t hole = tunnel_hole_colour;

int pixel(int column, int row) { return row * screen_width + column; }

Texture uniform_texture(uint8_t colour) {
    Texture t;
    t.fill(colour);
    return t;
}

// Texel (u, v) is v: the shown colour is the pixel's texture row.
Texture rows_texture() {
    Texture t;
    for (int v = 0; v < 256; ++v) std::fill_n(t.begin() + v * 256, 256, static_cast<uint8_t>(v));
    return t;
}

// Texel (u, v) is u: the shown colour is the pixel's texture column.
Texture columns_texture() {
    Texture t;
    for (int i = 0; i < tunnel_texture_bytes; ++i) t[i] = static_cast<uint8_t>(i & 255);
    return t;
}

class Tunnel : public ::testing::Test {
protected:
    void SetUp() override {
        reset_show_state();
        tunnel_tables_build();
    }
};

struct TableCase {
    int column, row;
    int32_t depth;
    uint8_t angle;
};

// Depth 8192 / distance off the centre column; the centre column has its own
// depths cos(atan(y)) * 8192. Angles 256 / pi per radian, lowest 8 bits of the
// truncated (possibly negative) value.
const TableCase table_cases[] = {
    {160, 100, 8192, 0},                      // the centre
    {161, 100, 8192, 0},                      // one pixel right: distance 1
    {159, 100, 8192, 0},                      // one pixel left: angle pi, 256 -> 0
    {260, 100, 81, 0},                        // 100 right
    {0, 100, 51, 0},                          // 160 left, angle pi
    {160, 0, 81, 129},                        // centre column, y = -100: atan(-100), -127 -> 129
    {160, 199, 82, 127},                      // centre column, y = 99
    {0, 0, 43, 46},                           // top left corner: -210 -> 46
    {319, 199, 43, 45},                       // bottom right corner
    {200, 150, 127, 73}, {60, 160, 70, 211},  // 211.96: truncated, not rounded
    {158, 68, 255, 123},
};

TEST_F(Tunnel, TablesGiveDepthAndAngleOfEachPixel) {
    for (const TableCase& c : table_cases) {
        SCOPED_TRACE("column " + std::to_string(c.column) + " row " + std::to_string(c.row));
        EXPECT_EQ(tunnel_depth[pixel(c.column, c.row)], c.depth);
        EXPECT_EQ(tunnel_angle[pixel(c.column, c.row)], c.angle);
    }
}

TEST_F(Tunnel, ThirtyFramesCallShowsThirtyOneAndMovesTheOffsets) {
    const Texture texture = uniform_texture(7);
    tunnel_u_offset = 5;
    tunnel_v_offset = -7;
    TraceCapture trace;
    tunnel_run(texture.data(), 2, -3, 30);
    EXPECT_EQ(count_events(trace.lines(), "show"), 31);
    EXPECT_EQ(tunnel_u_offset, 5 + 31 * 2);
    EXPECT_EQ(tunnel_v_offset, -7 - 31 * 3);
    // The offsets carry on into the next call.
    tunnel_run(texture.data(), 2, 4, 30);
    EXPECT_EQ(tunnel_u_offset, 5 + 62 * 2);
    EXPECT_EQ(tunnel_v_offset, -7 - 31 * 3 + 31 * 4);
}

TEST_F(Tunnel, FullMaskShowsTheTunnelBetweenBorderRowsOfTheMaskColour) {
    tunnel_mask.fill(hole);
    const Texture texture = uniform_texture(7);
    tunnel_run(texture.data(), 2, 1, 0);
    const uint8_t* video = vga::video_memory();
    for (int row = 0; row < screen_height; ++row) {
        const uint8_t want = row >= 2 && row <= 197 ? 7 : hole;
        for (int column = 0; column < screen_width; ++column)
            ASSERT_EQ(video[pixel(column, row)], want) << "column " << column << " row " << row;
    }
}

TEST_F(Tunnel, OnlyTheHolesOfTheMaskShowTheTunnel) {
    // Holes in the left half; the right half, and a mask without holes (a missing
    // picture leaves it all zero), are shown as they are.
    for (int i = 0; i < screen_bytes; ++i) tunnel_mask[i] = i % screen_width < 160 ? hole : 9;
    const Texture texture = uniform_texture(7);
    tunnel_run(texture.data(), 2, 1, 0);
    const uint8_t* video = vga::video_memory();
    EXPECT_EQ(video[pixel(10, 100)], 7);
    EXPECT_EQ(video[pixel(159, 2)], 7);
    EXPECT_EQ(video[pixel(160, 100)], 9);
    EXPECT_EQ(video[pixel(10, 1)], hole);

    tunnel_mask.fill(0);
    tunnel_run(texture.data(), 2, 1, 0);
    EXPECT_EQ(std::count(video, video + screen_bytes, 0), screen_bytes);
}

struct LookupCase {
    const char* what;
    bool rows;  // rows_texture, else columns_texture
    bool twist;
    int32_t u_offset, v_offset;
    int column, row;
    uint8_t colour;
};

// Pixels of the first frame of a call, which uses the offsets as they were.
const LookupCase lookup_cases[] = {
    {"centre row 8192 + 0", true, false, 0, 0, 160, 100, 0},
    {"centre row 8192 - 300 wraps below zero", true, false, 0, -300, 160, 100, 212},
    {"row 127 + 1000", true, false, 0, 1000, 200, 150, (127 + 1000) & 255},
    {"corner row 43 - 50", true, false, 0, -50, 0, 2, 249},  // depth of (0, 2) is 43
    {"corner column 45 + 0", false, false, 0, 0, 0, 2, 45},  // angle of (0, 2) is 45
    {"column 73 - 100 wraps below zero", false, false, -100, 0, 200, 150, 229},
    {"twist adds depth 43 below 255", false, true, 10, 0, 0, 2, 45 + 10 + 43},
    {"twist adds depth 127 below 255", false, true, 200, 0, 200, 150, (73 + 200 + 127) & 255},
    {"twist leaves depth 8192 alone", false, true, 10, 0, 161, 100, 10},
    {"twist leaves depth 255 alone", false, true, 0, 0, 158, 68, 123},
    {"twist leaves the row alone", true, true, 0, 5, 0, 2, 48},
};

TEST_F(Tunnel, TexelLookupWrapsOffsetsAndTwistsNearTheRim) {
    tunnel_mask.fill(hole);
    const Texture rows = rows_texture();
    const Texture columns = columns_texture();
    for (const LookupCase& c : lookup_cases) {
        SCOPED_TRACE(c.what);
        tunnel_twist = c.twist;
        tunnel_u_offset = c.u_offset;
        tunnel_v_offset = c.v_offset;
        tunnel_run(c.rows ? rows.data() : columns.data(), 2, 1, 0);
        EXPECT_EQ(vga::video_memory()[pixel(c.column, c.row)], c.colour);
    }
}

}  // namespace
