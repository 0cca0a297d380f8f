// The credits scroll: the long credits picture moves up the screen one row a step.
#include "demo/effects.h"
#include "demo/show.h"
#include "gifload/gif_load.h"
#include "platform/system.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace {

constexpr uint32_t step_delay_ms = 5;

// The last step shows rows 1100 to 1299.
static_assert(scroll_buffer.size() >= (credits_steps - 1) * screen_width + screen_bytes);

}  // namespace

void credits_step(int d) {
    // Decoded, and its palette programmed, again at every step: the decode time is
    // part of the scroll's pace. A missing picture leaves the buffer as it was, zero
    // at first.
    gif_load(credits_picture, scroll_buffer.data(), scroll_buffer.size(), 1, nullptr, nullptr);
    // Unlike screen_show, this copy runs with interrupts enabled.
    vga::show_frame(scroll_buffer.data() + d * screen_width);
    platform::delay_ms(step_delay_ms);
}

void credits_scroll() {
    platform::trace_event("credits_scroll");
    for (int d = 0; d < credits_steps; ++d) credits_step(d);
}
