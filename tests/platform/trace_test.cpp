// The trace: one line per event, stamped with show time.
#include <vector>

#include "fixture.h"
#include "platform/system.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace {

TEST(Trace, OffUntilOpenedAndThenCheapToCall) {
    // Drops what an earlier test in the same process may have left open.
    platform::reset();
    EXPECT_FALSE(platform::trace_enabled());
    platform::trace_event("camera %s", "Camera01");  // goes nowhere
}

class TraceLines : public PlatformTest {};

TEST_F(TraceLines, PlatformEventsAndOthersInOrder) {
    start_trace();
    EXPECT_TRUE(platform::trace_enabled());
    vga::set_mode(0x13);
    std::vector<uint8_t> frame(vga::video_bytes, 0);
    vga::show_frame(frame.data());
    // Moves show time to the next refresh, 1000 / 70.086 = 14.27 ms, printed as 14. A delay is
    // stamped with its start, so the next event comes at 44.
    vga::wait_retrace();
    platform::delay_ms(30);
    platform::trace_event("camera %s", "Camera02");
    vga::set_mode(0x03);
    EXPECT_EQ(trace_lines(),
              (std::vector<std::string>{"0 mode 13", "0 show", "14 retrace", "14 delay 30",
                                        "44 camera Camera02", "44 mode 3"}));
}

// A line is due when entries 0 to 255 are written in unbroken order; a write to entry 0 starts the
// count again.
TEST_F(TraceLines, APaletteLineForEachWholeUploadInOrder) {
    start_trace();
    auto upload = [](int from, int to) {
        for (int i = from; i < to; ++i) vga::dac_write(static_cast<uint8_t>(i), 1, 2, 3);
    };
    upload(0, 256);  // one
    upload(0, 100);  // not whole...
    upload(0, 256);  // ...but a fresh start from 0 is
    upload(1, 256);  // no entry 0
    upload(0, 128);
    // Breaks the run at 128, so the upload of 128 to 255 below completes nothing.
    vga::dac_write(5, 0, 0, 0);  // out of order
    upload(128, 256);
    upload(0, 256);
    upload(0, 256);
    std::vector<std::string> lines = trace_lines();
    // The first, third and last two uploads count, all at time 0 because nothing here lets show
    // time pass.
    EXPECT_EQ(lines, (std::vector<std::string>(4, "0 palette")));
}

}  // namespace
