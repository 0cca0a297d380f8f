// The waving fade of the credit pictures, watched at every display refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "demo/effects.h"
#include "platform/vga.h"
#include "tests/demo/effects_support.h"

namespace {

// Every column of this picture holds its row number plus one, so the shift of a
// drawn column can be read back from any of its pixels.
ScreenBuffer row_numbered_picture() {
    ScreenBuffer picture;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            picture[y * screen_width + x] = static_cast<uint8_t>(y + 1);
    return picture;
}

// Puts one grey level into all 256 DAC entries, which gives a fade a known start. The counter is
// an int because a uint8_t would wrap at 255 and never end the loop.
void fill_dac(uint8_t value) {
    for (int i = 0; i < 256; ++i) vga::dac_write(static_cast<uint8_t>(i), value, value, value);
}

// The shifts of columns 1 to 319 in the last of the 64 frames: the angle index and
// the float accumulator run on over all 64 * 319 columns.
std::vector<int> last_frame_shifts(int divisor) {
    int a = 0;
    // From 1 to 180 degrees the sines add up to about 114.6, so with divisor 10 the sum climbs
    // from -5 to about 6.46 and the next half turn brings it back. Truncated, that is the range -5
    // to 6.
    float w = -5.0f;
    std::vector<int> shifts;
    for (int step = 0; step < 64; ++step) {
        // Dropping the shifts of the frame before leaves 319 entries at the end, while a and w,
        // declared outside the loop, carry on from frame to frame.
        shifts.clear();
        for (int x = 1; x < screen_width; ++x) {
            // The index moves before it is used, so the first column drawn adds the sine of 1
            // degree, not of 0.
            a = (a + 1) % 360;
            // Each quotient and the running sum are kept as float. Over 20416 additions the
            // rounding can decide on which side of a whole number the sum lands, so a double here
            // could give other shifts.
            w += static_cast<float>(std::sin(a * std::numbers::pi / 180.0)) /
                 static_cast<float>(divisor);
            // Truncation goes towards zero, so everything between -1 and 1 is shift 0: both -0.9
            // and 0.9 leave the column in place.
            shifts.push_back(static_cast<int>(std::trunc(w)));
        }
    }
    return shifts;
}

class WaveFade : public ::testing::Test {
protected:
    void SetUp() override { reset_show_state(); }
};

TEST_F(WaveFade, ColumnZeroStaysBlackInEveryRefresh) {
    const ScreenBuffer picture = row_numbered_picture();
    Palette target;
    target.fill(40);
    int refreshes = 0;
    int column_zero_drawn = 0;
    {
        // The callback writes to the two counters by reference, so the watcher lives in a scope
        // inside theirs and is finished before they are checked.
        RefreshWatcher watcher([&](const uint8_t* video) {
            ++refreshes;
            // The picture holds 1 to 200 and no zero, so a picture pixel that reached column 0
            // would be counted here, whatever its row.
            for (int y = 0; y < screen_height; ++y)
                if (video[y * screen_width] != 0) ++column_zero_drawn;
        });
        wave_fade(target, 30, picture, 10);
        watcher.finish();
    }
    // Without this bound the check on column 0 would also pass if the callback had never run.
    EXPECT_GE(refreshes, 64);
    EXPECT_EQ(column_zero_drawn, 0);
}

TEST_F(WaveFade, LastFrameShowsTheTravellingWave) {
    const ScreenBuffer picture = row_numbered_picture();
    Palette target{};
    wave_fade(target, 30, picture, 10);

    const std::vector<int> shifts = last_frame_shifts(10);
    const uint8_t* video = vga::video_memory();
    int lowest = 100, highest = -100;
    for (int x = 1; x < screen_width; ++x) {
        // The shifts begin with column 1, hence the index x - 1.
        const int o = shifts[x - 1];
        lowest = std::min(lowest, o);
        highest = std::max(highest, o);
        for (int row = 0; row < screen_height; ++row) {
            // A positive shift moves the column down. With o = 2, row 5 shows source row 3, whose
            // value is 4, and rows 0 and 1 have no source row and must be black.
            const int source_row = row - o;
            const int want = source_row >= 0 && source_row < screen_height ? source_row + 1 : 0;
            ASSERT_EQ(video[row * screen_width + x], want) << "column " << x << " row " << row;
        }
    }
    // With divisor 10 the wave swings between about -5 and +6 rows.
    EXPECT_EQ(lowest, -5);
    EXPECT_EQ(highest, 6);
}

TEST_F(WaveFade, FadesOneUnitPerRefreshFromWhatTheDacHolds) {
    // From 63 the red of entry 1 has 60 units to go to reach 3, which fits into the 64 steps of a
    // fade.
    fill_dac(63);
    Palette target;
    // The remainder keeps each component within the DAC's six bits, 0 to 63.
    for (int i = 0; i < 768; ++i) target[i] = static_cast<uint8_t>(i % 64);
    std::vector<int> reds;  // entry 1's red, 3 in the target
    {
        RefreshWatcher watcher([&](const uint8_t*) {
            uint8_t r, g, b;
            vga::dac_read(1, &r, &g, &b);
            reds.push_back(r);
        });
        wave_fade(target, 0, row_numbered_picture(), 10);
        watcher.finish();
    }
    for (int i = 0; i < 256; ++i) {
        uint8_t rgb[3];
        vga::dac_read(static_cast<uint8_t>(i), &rgb[0], &rgb[1], &rgb[2]);
        for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb[c], target[3 * i + c]) << "entry " << i;
    }
    ASSERT_FALSE(reds.empty());
    EXPECT_EQ(reds.back(), 3);
    // The two bounds together allow a change of 0 or -1 between neighbouring refreshes, so the red
    // neither jumps nor turns back.
    for (size_t i = 1; i < reds.size(); ++i) {
        EXPECT_LE(reds[i], reds[i - 1]);
        EXPECT_GE(reds[i], reds[i - 1] - 1) << "refresh " << i;
    }
}

// Pairs the delay passed to wave_fade with the number of delay events expected in the trace. A
// delay of 0 must leave no event at all, not 64 events of length 0.
struct DelayCase {
    int delay_ms;
    int delays;
};

// GoogleTest finds this overload through the argument's type and uses it to print the parameter.
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.delay_ms << " ms"; }

class WaveFadeSteps : public WaveFade, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(WaveFadeSteps, SixtyFourFramesEachWithRetraceUploadAndDelay) {
    const DelayCase c = GetParam();
    TraceCapture trace;
    wave_fade(Palette{}, c.delay_ms, row_numbered_picture(), 10);
    const std::vector<std::string> events = trace.lines();
    EXPECT_EQ(count_events(events, "show"), 64);
    EXPECT_EQ(count_events(events, "palette"), 64);
    EXPECT_EQ(count_events(events, "delay"), c.delays);
    // The line before counts delays of whatever length, this one those of the requested length.
    // Equal counts mean that no delay had another length.
    EXPECT_EQ(count_events(events, "delay " + std::to_string(c.delay_ms)), c.delays);
}

INSTANTIATE_TEST_SUITE_P(Delays, WaveFadeSteps,
                         ::testing::Values(DelayCase{30, 64}, DelayCase{0, 0}),
                         [](const ::testing::TestParamInfo<DelayCase>& info) {
                             return "Delay" + std::to_string(info.param.delay_ms) + "ms";
                         });

TEST_F(WaveFade, ZeroDivisorDrawsNothingAndStillFades) {
    // The infinite shifts of a zero divisor move every column off the screen.
    Palette target;
    target.fill(20);
    wave_fade(target, 0, row_numbered_picture(), 0);
    const uint8_t* video = vga::video_memory();
    EXPECT_EQ(std::count(video, video + screen_bytes, 0), screen_bytes);
    uint8_t r, g, b;
    vga::dac_read(255, &r, &g, &b);
    EXPECT_EQ(r, 20);
}

}  // namespace
