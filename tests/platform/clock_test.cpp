// The refresh grid, the virtual clock and the pacing of frames.
#include <vector>

#include "fixture.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "platform/vga.h"

namespace {

using platform::ns_per_ms;
namespace machine = platform::machine;

TEST(RefreshGrid, SeventyThousandEightySixRefreshesTakeExactlyAThousandSeconds) {
    EXPECT_EQ(platform::refresh_time(0), 0);
    EXPECT_EQ(platform::refresh_time(1), 14268184);  // 1 / 70.086 s, truncated
    EXPECT_EQ(platform::refresh_time(70086), 1000 * int64_t{1000000000});
    // Hours into a show the grid is still computed, not summed.
    EXPECT_EQ(platform::refresh_time(70086 * 36), 36000 * int64_t{1000000000});
}

TEST(RefreshGrid, RefreshAfterIsTheFirstStrictlyLater) {
    struct Case {
        int64_t t, expected;
    };
    for (Case c : {Case{-5, 0}, Case{0, 1}, Case{14268183, 1}, Case{14268184, 2}, Case{14268185, 2},
                   Case{1000 * int64_t{1000000000}, 70087}}) {
        EXPECT_EQ(platform::refresh_after(c.t), c.expected) << c.t;
    }
}

TEST(RefreshGrid, AudioFramesFollowShowTime) {
    EXPECT_EQ(platform::audio_frames_until(1000 * ns_per_ms), 44100);
    EXPECT_EQ(platform::audio_frames_until(10 * ns_per_ms), 441);
    EXPECT_EQ(platform::audio_frames_until(22675), 0);  // just under one frame
    EXPECT_EQ(platform::audio_frames_until(22676), 1);
}

// Records the first byte of video memory at every refresh.
class FirstPixel : public machine::Sink {
public:
    void refresh(int64_t index, int64_t) override {
        indices.push_back(index);
        pixels.push_back(vga::video_memory()[0]);
    }
    std::vector<int64_t> indices;
    std::vector<int> pixels;
};

class VirtualClock : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        machine::add_sink(&sink);
    }

    void show_frame_of(uint8_t value) {
        std::vector<uint8_t> frame(vga::video_bytes, value);
        vga::show_frame(frame.data());
    }

    FirstPixel sink;
};

TEST_F(VirtualClock, StartsAtZeroAndOnlyWaitsMoveIt) {
    EXPECT_TRUE(platform::virtual_clock());
    EXPECT_EQ(platform::now_ms(), 0u);
    platform::delay_ms(30);
    EXPECT_EQ(machine::now(), 30 * ns_per_ms);
    vga::wait_retrace();
    EXPECT_EQ(machine::now(), platform::refresh_time(3));  // 42.8 ms
    vga::wait_retrace();
    EXPECT_EQ(machine::now(), platform::refresh_time(4));
    platform::delay_ms(0);
    EXPECT_EQ(machine::now(), platform::refresh_time(4));
}

TEST_F(VirtualClock, EveryRefreshIsHandedOutOnceAndInOrder) {
    for (int i = 0; i < 70; ++i) vga::wait_retrace();
    platform::delay_ms(1000);
    machine::flush_refreshes();
    // Time is now refresh 70 + 1000 ms, and refresh 140 starts before it.
    ASSERT_EQ(sink.indices.size(), 141u);
    for (size_t i = 0; i < sink.indices.size(); ++i) EXPECT_EQ(sink.indices[i], int64_t(i));
}

TEST_F(VirtualClock, BackToBackFramesAreEachShownForOneRefresh) {
    for (int v = 1; v <= 5; ++v) show_frame_of(static_cast<uint8_t>(v));
    machine::flush_refreshes();
    // Each copy waited until the frame before it had been displayed.
    EXPECT_EQ(sink.pixels, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(machine::now(), platform::refresh_time(3));
    platform::delay_ms(20);
    EXPECT_EQ(sink.pixels.back(), 5);
}

TEST_F(VirtualClock, AFrameAlreadyDisplayedDoesNotHoldUpTheNext) {
    show_frame_of(1);
    platform::delay_ms(100);
    int64_t before = machine::now();
    show_frame_of(2);
    EXPECT_EQ(machine::now(), before);
}

TEST_F(VirtualClock, UnpacedFramesReplaceEachOtherUnseen) {
    machine::set_paced(false);
    for (int v = 1; v <= 5; ++v) show_frame_of(static_cast<uint8_t>(v));
    EXPECT_EQ(machine::now(), 0);
    platform::delay_ms(20);
    EXPECT_EQ(sink.pixels, (std::vector<int>{5, 5}));
}

TEST_F(VirtualClock, ARefreshShowsWhatWasWrittenRightAfterItsRetrace) {
    vga::set_mode(0x13);
    vga::wait_retrace();  // refresh 1 starts
    vga::video_memory()[0] = 7;
    vga::wait_retrace();
    // Refresh 0 saw the cleared memory, refresh 1 the write made at its start.
    EXPECT_EQ(sink.pixels, (std::vector<int>{0, 7}));
}

// The real clock keeps the show's own time line: a wait ends at the time the
// virtual clock would reach, however long the show worked before it. The time
// line's values are exact; the real clock only has to have reached them.
class RealClock : public VirtualClock {
protected:
    void SetUp() override {
        VirtualClock::SetUp();
        machine::use_real_clock();
    }

    // The show working (not waiting) until the real clock reads `t`.
    static void work_until(int64_t t) {
        while (machine::now() < t) {
        }
    }
};

TEST_F(RealClock, WaitsEndOnTheTimelineNotAfterTheWorkBeforeThem) {
    EXPECT_FALSE(platform::virtual_clock());
    work_until(10 * ns_per_ms);
    platform::delay_ms(30);
    EXPECT_EQ(machine::timeline(), 30 * ns_per_ms);  // not 40
    EXPECT_GE(machine::now(), 30 * ns_per_ms);
    work_until(machine::now() + 5 * ns_per_ms);
    vga::wait_retrace();
    EXPECT_EQ(machine::timeline(), platform::refresh_time(3));  // 42.8 ms
    EXPECT_GE(machine::now(), platform::refresh_time(3));
    // Paced frames step along the refreshes of the time line, as on the virtual
    // clock: the first two go into refresh 3, which starts now, the third waits.
    for (int v = 1; v <= 3; ++v) show_frame_of(static_cast<uint8_t>(v));
    EXPECT_EQ(machine::timeline(), platform::refresh_time(4));
    EXPECT_GE(machine::now(), platform::refresh_time(4));
}

TEST_F(RealClock, AShowThatFellBehindCatchesUp) {
    // 100 ms of work against 20 ms waits: the waits already over end at once,
    // and the time line keeps their sum.
    work_until(100 * ns_per_ms);
    int64_t before = machine::now();
    for (int i = 0; i < 4; ++i) platform::delay_ms(20);
    EXPECT_EQ(machine::timeline(), 80 * ns_per_ms);
    EXPECT_LT(machine::now() - before, 50 * ns_per_ms);  // not 80: no sleeping
    platform::delay_ms(40);
    EXPECT_EQ(machine::timeline(), 120 * ns_per_ms);
    EXPECT_GE(machine::now(), 120 * ns_per_ms);
}

TEST_F(RealClock, AStalledShowStartsItsTimelineAfresh) {
    // Over a second behind: stopped rather than slow, so it does not race on.
    work_until(1300 * ns_per_ms);
    platform::delay_ms(20);
    EXPECT_GE(machine::timeline(), 1300 * ns_per_ms);
    int64_t from = machine::timeline();
    platform::delay_ms(20);
    EXPECT_EQ(machine::timeline(), from + 20 * ns_per_ms);
}

}  // namespace

// A host that paces the virtual clock moves it in steps of its own (the web
// page: to each animation frame's time). The machine polls at every step, and
// the show sees the same refreshes, pictures and times as when time jumps.
TEST_F(VirtualClock, AHostsStepsChangeNothingTheShowSees) {
    auto play = [this] {
        show_frame_of(1);
        platform::delay_ms(95);
        show_frame_of(2);
        for (int i = 0; i < 3; ++i) vga::wait_retrace();
        show_frame_of(3);
        platform::delay_ms(40);
        machine::flush_refreshes();
        return std::make_pair(sink.indices, sink.pixels);
    };
    auto jumped = play();
    int64_t end = machine::now();

    platform::reset();
    sink = FirstPixel{};
    machine::add_sink(&sink);
    static std::vector<int64_t> asked;
    asked.clear();
    // 16.7 ms steps, as a 60 Hz page's; the step's handed-out refreshes are
    // checked as it goes.
    machine::set_advance([](int64_t t) {
        asked.push_back(t);
        return std::min(t, machine::now() + 16700000);
    });
    auto stepped = play();
    EXPECT_EQ(stepped, jumped);
    EXPECT_EQ(machine::now(), end);
    EXPECT_GT(asked.size(), 10u);  // the 95 ms delay alone takes six steps
}

// While the host holds time back, refreshes go out as it passes them, not at
// the end of the wait.
TEST_F(VirtualClock, RefreshesGoOutAsAHostsStepsPassThem) {
    static FirstPixel* seen;
    static std::vector<size_t> at_step;
    seen = &sink;
    at_step.clear();
    machine::set_advance([](int64_t t) {
        at_step.push_back(seen->indices.size());
        return std::min(t, machine::now() + 30 * ns_per_ms);
    });
    platform::delay_ms(300);
    // Every step after the first saw two more refreshes (30 ms holds 2.1).
    ASSERT_GE(at_step.size(), 10u);
    for (size_t i = 2; i < at_step.size(); ++i) {
        EXPECT_GE(at_step[i] - at_step[i - 1], 2u) << "step " << i;
        EXPECT_LE(at_step[i] - at_step[i - 1], 3u) << "step " << i;
    }
}
