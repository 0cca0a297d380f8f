// The display layer: the fade's fixed length, the copies with interrupts off,
// and the drawing primitives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/vga.h"
#include "tests/support/trace.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a reset platform, an empty back buffer and a trace of its own. The back buffer
// is a global, so without the fill the pixels of one test would show up in the next.
class Display : public ::testing::Test {
protected:
    void SetUp() override {
        platform::reset();
        back_buffer.fill(0);
        trace_.emplace();
        // A fatal failure in SetUp keeps the test body from running, so no test counts events in a
        // trace that was not opened.
        ASSERT_TRUE(trace_->opened()) << trace_->problem();
    }
    void TearDown() override { platform::reset(); }

    // How often each event occurred since the test began.
    int count(const std::string& event) {
        int n = 0;
        // An event matches when it is the whole line or is followed by a space. So "delay" finds
        // "delay 30", but "delay 3" does not.
        for (const std::string& e : trace_->lines())
            n += e == event || e.rfind(event + " ", 0) == 0;
        return n;
    }

    // Static, so that the refresh watcher further down, a local struct without a fixture object,
    // can call it too.
    static Palette dac() {
        Palette p;
        palette_read(p);
        return p;
    }

    // Optional so that the capture starts in SetUp, after the platform reset, and not when the
    // fixture is constructed.
    std::optional<TraceCapture> trace_;
};

TEST_F(Display, AFadeToWhatTheDacHoldsStillTakesAllSixtyFourSteps) {
    Palette grey;
    grey.fill(20);
    // With the target already in the DAC no component has to move, so the 64 steps counted below
    // cannot come from the distance.
    palette_upload(grey);
    palette_fade(grey, 30);
    EXPECT_EQ(dac(), grey);
    EXPECT_EQ(count("retrace"), 64);
    EXPECT_EQ(count("palette"), 65);  // the upload before, and one a step
    EXPECT_EQ(count("delay 30"), 64);
}

TEST_F(Display, AFadeWithoutDelayLastsSixtyFourRetraces) {
    Palette white;
    white.fill(63);
    palette_fade(white, 0);
    // The clock is compared exactly: after the reset the fade must end on refresh 64, with no time
    // added by a delay of 0.
    EXPECT_EQ(platform::machine::now(), platform::refresh_time(64));
    EXPECT_EQ(count("delay"), 0);
}

TEST_F(Display, AFadeLandsOnItsTargetFromAnyStart) {
    Palette start, target;
    // Start and target differ by another amount from entry to entry, and in both directions.
    // Component 0 rises from 0 to 63, the longest way there is, and component 63 falls from 63 to
    // 6.
    for (int i = 0; i < 768; ++i) {
        start[i] = static_cast<uint8_t>(i % 64);
        target[i] = static_cast<uint8_t>(63 - (i * 7) % 64);
    }
    palette_upload(start);
    // Seen at every refresh: no component moves by more than one a step.
    struct Watch : platform::machine::Sink {
        // Read when the watcher is constructed, after the upload, so the first refresh is already
        // compared with the start palette.
        Palette last = dac();
        int worst = 0;
        void refresh(int64_t, int64_t) override {
            Palette now = dac();
            for (int i = 0; i < 768; ++i) worst = std::max(worst, std::abs(now[i] - last[i]));
            last = now;
        }
    } watch;
    platform::machine::add_sink(&watch);
    palette_fade(target, 30);
    EXPECT_EQ(dac(), target);
    // Equality rather than an upper bound: a worst change of 0 would mean that the watcher never
    // saw the palette move.
    EXPECT_EQ(watch.worst, 1);
}

TEST_F(Display, TheFadeStartsFromTheDacNotFromAStoredPalette) {
    Palette target;
    target.fill(40);
    palette_upload(target);
    // Red now has 40 units to climb and green 23 to fall, while blue already holds its target.
    palette_set_entry(9, 0, 63, 40);  // changed behind the fade's back
    palette_fade(target, 0);
    uint8_t r, g, b;
    palette_get_entry(9, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{40, 40, 40}));
}

// Lives outside the test because the key handler is a lambda without captures and needs somewhere
// to leave what it saw.
uint8_t seen_by_handler = 0;

TEST_F(Display, KeysWaitUntilTheWholeCopyIsDone) {
    // The handler samples the last byte of video memory. It holds 3 from the earlier frames, so
    // reading 4 there means that the new frame had arrived at its far end when the key was
    // handled.
    keyboard::set_handler([] { seen_by_handler = vga::video_memory()[vga::video_bytes - 1]; });
    ScreenBuffer frame;
    frame.fill(3);
    screen_show(frame);
    screen_show(frame);  // refresh 0 shows the first; this one waits for refresh 1
    frame.fill(4);
    // Due while the next copy waits for refresh 1.
    platform::machine::schedule_keys(5 * platform::ns_per_ms, {0x39});
    screen_show(frame);
    EXPECT_EQ(seen_by_handler, 4);
    EXPECT_EQ(vga::video_memory()[0], 4);
    EXPECT_TRUE(platform::interrupts_enabled());
}

TEST_F(Display, BufferClearZeroesTheBufferWithInterruptsBack) {
    ScreenBuffer buffer;
    buffer.fill(77);
    buffer_clear(buffer);
    EXPECT_EQ(buffer, ScreenBuffer{});
    EXPECT_TRUE(platform::interrupts_enabled());
}

TEST_F(Display, InitClearsTheScreenAndDrawsIntoTheBackBuffer) {
    // A leftover pixel put straight into video memory, which display_init has to wipe.
    vga::video_memory()[500] = 1;
    display_init();
    EXPECT_EQ(vga::mode(), 0x13);
    // Only after display_init does put_pixel have the back buffer as its target, so the order of
    // these calls matters.
    put_pixel(3, 2, 9);
    EXPECT_EQ(back_buffer[2 * screen_width + 3], 9);
    back_buffer[2 * screen_width + 3] = 0;
    EXPECT_EQ(vga::video_memory()[500], 0);
    EXPECT_EQ(count("show"), 0);  // nothing is drawn until the first screen_show
    display_text_mode();
    EXPECT_EQ(vga::mode(), 0x03);
}

// The set pixels of the back buffer, as (x, y).
std::set<std::pair<int, int>> pixels() {
    std::set<std::pair<int, int>> set;
    // Splits a buffer offset into column and row: offset 643 gives x = 3 and y = 2. The colour is
    // dropped, as only zero or not zero counts.
    for (int p = 0; p < screen_bytes; ++p)
        if (back_buffer[p]) set.insert({p % screen_width, p / screen_width});
    return set;
}

class Primitives : public Display {
protected:
    void SetUp() override {
        // The base SetUp resets the platform, so it has to come before display_init, whose work
        // the reset would otherwise follow.
        Display::SetUp();
        display_init();  // the primitives draw into back_buffer from here on
    }
};

TEST_F(Primitives, PixelAndStraightLinesIncludeBothEnds) {
    // The bottom right corner, offset 63999, is the last byte of the buffer.
    put_pixel(319, 199, 5);
    EXPECT_EQ(back_buffer[199 * 320 + 319], 5);
    back_buffer.fill(0);
    horizontal_line(10, 4, 7, 1);  // ends in either order
    EXPECT_EQ(pixels(), (std::set<std::pair<int, int>>{
                            {4, 7}, {5, 7}, {6, 7}, {7, 7}, {8, 7}, {9, 7}, {10, 7}}));
    back_buffer.fill(0);
    vertical_line(199, 197, 0, 1);
    EXPECT_EQ(pixels(), (std::set<std::pair<int, int>>{{0, 197}, {0, 198}, {0, 199}}));
}

TEST_F(Primitives, BresenhamLinesInEveryDirection) {
    struct Case {
        int x1, y1, x2, y2;
    };
    // Shallow and steep lines are drawn from either end, along with a single point, a line from
    // corner to corner of the screen and an exact diagonal.
    for (Case c : {Case{0, 0, 9, 3}, Case{9, 3, 0, 0}, Case{50, 50, 53, 60}, Case{53, 60, 50, 50},
                   Case{100, 100, 90, 104}, Case{100, 100, 104, 90}, Case{5, 5, 5, 5},
                   Case{0, 199, 319, 0}, Case{20, 20, 30, 30}}) {
        back_buffer.fill(0);
        draw_line(c.x1, c.y1, c.x2, c.y2, 9);
        auto set = pixels();
        int dx = c.x2 - c.x1, dy = c.y2 - c.y1;
        // One pixel for each step along the longer axis, plus the start. From (0, 0) to (9, 3)
        // that makes 10, and a gap or a doubled step would change the count.
        EXPECT_EQ(int(set.size()), std::max(std::abs(dx), std::abs(dy)) + 1) << c.x1 << "," << c.y1;
        EXPECT_TRUE(set.count({c.x1, c.y1}) && set.count({c.x2, c.y2}));
        // Every pixel lies within half a pixel of the ideal line along its minor axis.
        double length = std::max(std::abs(dx), std::abs(dy));
        for (auto [x, y] : set) {
            // The cross product divided by the longer side is the distance along the shorter axis.
            // For the line (0, 0) to (9, 3), pixel (1, 0) gives 3 / 9, about 0.33.
            double off = std::abs(double(dy) * (x - c.x1) - double(dx) * (y - c.y1));
            // A single point has length 0 and skips the division. The small extra allows for
            // rounding where a pixel lies exactly half way.
            EXPECT_LE(length ? off / length : 0.0, 0.5 + 1e-9) << x << "," << y;
        }
    }
    // The buffer still holds the last case, the diagonal that starts at (20, 20).
    EXPECT_EQ(back_buffer[20 * 320 + 20], 9);  // the colour is the fifth argument
}

TEST_F(Primitives, CirclesFollowTheIntegerAlgorithm) {
    using Set = std::set<std::pair<int, int>>;
    draw_circle(100, 100, 0, 4);
    EXPECT_EQ(pixels(), (Set{{100, 100}}));
    back_buffer.fill(0);
    draw_circle(100, 100, 1, 4);
    EXPECT_EQ(pixels(), (Set{{100, 99}, {100, 101}, {99, 100}, {101, 100}}));
    back_buffer.fill(0);
    draw_circle(100, 100, 2, 4);
    EXPECT_EQ(pixels(), (Set{{100, 98},
                             {100, 102},
                             {98, 100},
                             {102, 100},
                             {99, 98},
                             {101, 98},
                             {99, 102},
                             {101, 102},
                             {98, 99},
                             {98, 101},
                             {102, 99},
                             {102, 101}}));
    back_buffer.fill(0);
    // Rows 40 to 160 and columns 100 to 220 all lie on the screen, so no part of this circle is
    // cut off.
    draw_circle(160, 100, 60, 4);
    for (auto [x, y] : pixels()) {
        double r = std::hypot(x - 160, y - 100);
        EXPECT_NEAR(r, 60, 1.0) << x << "," << y;
    }
    // Also makes sure that the loop above had pixels to check.
    EXPECT_EQ(pixels().count({220, 100}), 1u);
}

}  // namespace
