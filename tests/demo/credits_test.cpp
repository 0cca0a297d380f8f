// The credits scroll over pictures of the test's own, watched at every refresh.
#include <gtest/gtest.h>

#include <algorithm>

#include "demo/effects.h"
#include "demo/show.h"
#include "platform/vga.h"
#include "tests/demo/effects_support.h"

namespace {

// Never colour 0, and one up per row (1 to 250, then 1 again): a frame's top row
// tells which picture row it starts at.
uint8_t banded(int row) { return static_cast<uint8_t>(row % 250 + 1); }

class CreditsScroll : public ::testing::Test {
protected:
    void SetUp() override { reset_show_state(); }
    DataDirectory data;
};

TEST_F(CreditsScroll, MovesUpOneRowPerStepIntoColourZeroDecodingEveryTime) {
    // Shorter than the 1300 rows the scroll shows: it scrolls on into the zero rows
    // after it.
    constexpr int rows = 300;
    data.write(credits_picture, striped_gif(rows, banded));
    std::vector<int> top_rows;
    TraceCapture trace;
    {
        RefreshWatcher watcher([&](const uint8_t* video) { top_rows.push_back(video[0]); });
        credits_scroll();
        watcher.finish();
    }
    const std::vector<std::string> events = trace.lines();
    EXPECT_EQ(count_events(events, "show"), credits_steps);
    EXPECT_EQ(count_events(events, std::string("open ") + credits_picture + " ok"), credits_steps);
    EXPECT_EQ(count_events(events, "palette"), credits_steps);
    EXPECT_EQ(count_events(events, "delay 5"), credits_steps);

    // Every refresh shows the next row on top, from row 0 to the picture's last:
    // no step is skipped or seen twice.
    auto first = std::find(top_rows.begin(), top_rows.end(), banded(0));
    ASSERT_NE(first, top_rows.end());
    auto last = std::find(first, top_rows.end(), 0);
    EXPECT_EQ(last - first, rows);
    for (auto it = first + 1; it != last; ++it)
        ASSERT_EQ(*it % 250, (*(it - 1) + 1) % 250) << "refresh " << (it - top_rows.begin());
    EXPECT_EQ(std::count(last, top_rows.end(), 0), top_rows.end() - last);

    EXPECT_EQ(scroll_buffer[(rows - 1) * screen_width], banded(rows - 1));
    EXPECT_EQ(scroll_buffer[rows * screen_width], 0);
    const uint8_t* video = vga::video_memory();
    EXPECT_EQ(std::count(video, video + screen_bytes, 0), screen_bytes);
}

TEST_F(CreditsScroll, LastStepShowsRows1100To1299OfATallerPicture) {
    // Rows past the 1300 the scroll shows are cut on decoding.
    data.write(credits_picture, striped_gif(1400, banded));
    credits_step(credits_steps - 1);
    const uint8_t* video = vga::video_memory();
    for (int row = 0; row < screen_height; ++row)
        ASSERT_EQ(video[row * screen_width + 319], banded(1100 + row)) << "row " << row;
    uint8_t r, g, b, want_r, want_g, want_b;
    vga::dac_read(77, &r, &g, &b);
    striped_gif_dac(77, &want_r, &want_g, &want_b);
    EXPECT_EQ(r, want_r);
    EXPECT_EQ(g, want_g);
    EXPECT_EQ(b, want_b);
}

TEST_F(CreditsScroll, MissingPictureScrollsColourZeroForTheWholeLength) {
    TraceCapture trace;
    credits_scroll();
    const std::vector<std::string> events = trace.lines();
    EXPECT_EQ(count_events(events, "show"), credits_steps);
    std::string missing = "open ";
    missing += credits_picture;
    missing += " missing";
    EXPECT_EQ(count_events(events, missing), credits_steps);
    const uint8_t* video = vga::video_memory();
    EXPECT_EQ(std::count(video, video + screen_bytes, 0), screen_bytes);
}

}  // namespace
