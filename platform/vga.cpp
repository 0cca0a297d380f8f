// The VGA: video memory, the palette DAC and the retrace, on the machine's time
// line.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/testing.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace vga {

namespace {

// The PC starts in text mode.
int current_mode = 0x03;
int frame_w = width, frame_h = height;
std::vector<uint8_t> memory(video_bytes);
std::array<uint8_t, 768> dac{};
// Empty unless a program shows true colour.
std::vector<uint8_t> true_colour;
// The next index of an upload of the whole palette in order, so that the trace
// can name one "palette" however the show's code writes it.
int upload_next = 0;

}  // namespace

void set_mode(int mode) {
    platform::machine::service();
    current_mode = mode;
    true_colour.clear();
    // Setting mode 13h through the BIOS clears video memory.
    if (mode == 0x13) std::fill(memory.begin(), memory.end(), 0);
    platform::trace_event("mode %x", mode);
    platform::machine::mode_changed(mode);
}

int mode() { return current_mode; }

int frame_width() { return frame_w; }
int frame_height() { return frame_h; }

void set_frame_size(int w, int h) {
    frame_w = w;
    frame_h = h;
    memory.assign(size_t(w) * size_t(h), 0);
}

uint8_t* video_memory() { return memory.data(); }

void show_frame(const uint8_t* frame) {
    platform::machine::frame_copying();
    std::memcpy(memory.data(), frame, memory.size());
    platform::trace_event("show");
}

void show_true_colour_frame(const uint8_t* rgb) {
    platform::machine::frame_copying();
    true_colour.assign(rgb, rgb + memory.size() * 3);
    platform::trace_event("show");
}

const uint8_t* true_colour_memory() { return true_colour.empty() ? nullptr : true_colour.data(); }

void dac_write(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    // The DAC keeps six bits of each component.
    dac[3 * index] = r & 63;
    dac[3 * index + 1] = g & 63;
    dac[3 * index + 2] = b & 63;
    upload_next = index == upload_next ? upload_next + 1 : (index == 0 ? 1 : 0);
    if (upload_next == 256) {
        platform::trace_event("palette");
        upload_next = 0;
    }
}

void dac_read(uint8_t index, uint8_t* r, uint8_t* g, uint8_t* b) {
    *r = dac[3 * index];
    *g = dac[3 * index + 1];
    *b = dac[3 * index + 2];
}

void wait_retrace() {
    platform::machine::run_until(
        platform::refresh_time(platform::refresh_after(platform::machine::timeline())));
    platform::trace_event("retrace");
}

void reset() {
    current_mode = 0x03;
    true_colour.clear();
    set_frame_size(width, height);
    dac.fill(0);
    upload_next = 0;
}

}  // namespace vga
