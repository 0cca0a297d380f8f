// The refresh grid, the virtual clock and the pacing of frames.
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/period_pc.h"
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

TEST_F(VirtualClock, AFramePricedByTheModelIsHeldForTheRefreshesItTook) {
    // 64000 bytes to video memory at 18 MB/s: 3.56 ms, under one refresh; a
    // million pixels at 7 cycles and 90 MHz: 77.8 ms, six refreshes (5.45).
    const platform::pc::Model& pentium = *platform::pc::find_model("pentium");
    platform::pc::FrameWork light, heavy;
    light.video_bytes = 64000;
    heavy.pixels = 1000000;
    EXPECT_EQ(platform::pc::cost_ns(pentium, light), 3555556);
    EXPECT_EQ(platform::pc::cost_ns(pentium, heavy), 77777778);
    EXPECT_EQ(platform::pc::cost_ns(*platform::pc::find_model("fast"), heavy), 0);
    EXPECT_GT(platform::pc::cost_ns(*platform::pc::find_model("486"), heavy),
              platform::pc::cost_ns(pentium, heavy));

    platform::pc::use_model(&pentium);
    platform::pc::frame_work(light);
    show_frame_of(1);
    platform::pc::frame_work(heavy);
    show_frame_of(2);
    platform::pc::frame_work(light);
    show_frame_of(3);
    show_frame_of(4);
    machine::flush_refreshes();
    // Frame 1 stays while frame 2 is computed (six refreshes), 2 and 3 for one
    // each; 4 is copied at refresh 7.
    EXPECT_EQ(sink.pixels, (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 3}));
    EXPECT_EQ(machine::now(), platform::refresh_time(7));
}

TEST_F(VirtualClock, FastAndUnpacedIgnoreTheWork) {
    platform::pc::FrameWork heavy;
    heavy.pixels = 1000000;
    for (const char* name : {"fast", "pentium"}) {
        platform::reset();
        machine::add_sink(&sink);
        sink.pixels.clear();
        platform::pc::use_model(platform::pc::find_model(name));
        // Under the model but unpaced, the literal behaviour stays.
        machine::set_paced(std::string(name) == "fast");
        platform::pc::frame_work(heavy);
        show_frame_of(1);
        show_frame_of(2);
        machine::flush_refreshes();
        EXPECT_EQ(sink.pixels, (std::vector<int>{std::string(name) == "fast" ? 1 : 2})) << name;
    }
}

TEST_F(VirtualClock, ARefreshShowsWhatWasWrittenRightAfterItsRetrace) {
    vga::set_mode(0x13);
    vga::wait_retrace();  // refresh 1 starts
    vga::video_memory()[0] = 7;
    vga::wait_retrace();
    // Refresh 0 saw the cleared memory, refresh 1 the write made at its start.
    EXPECT_EQ(sink.pixels, (std::vector<int>{0, 7}));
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
