// The web page host: the show built to WebAssembly, in a browser's main thread.
//
// The show runs on the virtual clock, whose time moves only when the show waits.
// Here each wait yields to the page until the page's clock (animation frames,
// their time accumulated) has reached the time waited for, so that the display
// refreshes at 70.086 Hz of page time while every frame, palette and trace line
// is the one the headless run computes. With ?clock=virtual nothing waits for the
// page: the show runs as fast as it computes, handing the page its thread back
// every few milliseconds. ?at=MS stops the show at show time MS for a test to
// read the picture. The page's side is web/page.js (Module.kelpo).
#include "platform/host/hosts.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "image/dac.h"
#include "platform/audio_pcm.h"
#include "platform/clock.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/trace_file.h"
#include "platform/vga.h"

// The page's side of the host. JavaScript, which clang-format would mangle.
// clang-format off
EM_JS(double, page_time_ms, (), { return Module.kelpo.pageTimeMs(); });
EM_JS(int, page_virtual_clock, (), { return Module.kelpo.virtualClock ? 1 : 0; });
EM_JS(double, page_stop_at_ms, (), { return Module.kelpo.stopAt; });
EM_JS(double, page_slice_ms, (), { return Module.kelpo.sliceMs; });
EM_JS(int, page_take_key, (), { return Module.kelpo.takeKey(); });
EM_JS(void, page_present,
      (const uint8_t* rgba, const uint8_t* indices, const uint8_t* dac, double refresh),
      { Module.kelpo.present(rgba, indices, dac, refresh); });
EM_JS(void, page_mode, (int mode), { Module.kelpo.mode(mode); });
EM_JS(void, page_sound, (const int16_t* samples, int frames),
      { Module.kelpo.sound(samples, frames); });
EM_JS(void, page_stopped, (), { Module.kelpo.stopped(); });
EM_ASYNC_JS(void, page_next_frame, (double refresh), { await Module.kelpo.nextFrame(refresh); });
EM_ASYNC_JS(void, page_turn, (double refresh), { await Module.kelpo.turn(refresh); });
EM_ASYNC_JS(void, page_halt, (), { await new Promise(function() {}); });
// clang-format on

namespace platform {

namespace {

class Page : public machine::Sink {
public:
    Page() {
        indices_.fill(0);
        dac_.fill(0);
        rgba_.fill(0);
        for (size_t p = 3; p < rgba_.size(); p += 4) rgba_[p] = 255;
    }

    // The refresh's picture is taken now; the page draws the latest one when the
    // show next yields.
    void refresh(int64_t index, int64_t) override {
        latest_ = index;
        dirty_ = true;
        if (vga::mode() != 0x13) {
            indices_.fill(0);
            dac_.fill(0);
            return;
        }
        std::copy_n(vga::video_memory(), vga::video_bytes, indices_.begin());
        for (int i = 0; i < 256; ++i) {
            vga::dac_read(static_cast<uint8_t>(i), &dac_[3 * i], &dac_[3 * i + 1],
                          &dac_[3 * i + 2]);
        }
    }

    void mode_changed(int mode) override { page_mode(mode); }

    void present() {
        if (!dirty_) return;
        dirty_ = false;
        for (int p = 0; p < vga::video_bytes; ++p) {
            const uint8_t* c = &dac_[3 * indices_[p]];
            uint8_t* out = &rgba_[4 * p];
            for (int k = 0; k < 3; ++k) out[k] = image::dac_widen(c[k]);
        }
        page_present(rgba_.data(), indices_.data(), dac_.data(), static_cast<double>(latest_));
    }

    double latest() const { return static_cast<double>(latest_); }

private:
    std::array<uint8_t, vga::video_bytes> indices_;
    std::array<uint8_t, 768> dac_;  // 6-bit, as the DAC holds them
    std::array<uint8_t, vga::video_bytes * 4> rgba_;
    int64_t latest_ = -1;
    bool dirty_ = false;
};

Page* page = nullptr;
bool virtual_clock = false;
int64_t stop_at = -1;  // show time to stop at; -1: none
double slice_ms = 20;  // on the virtual clock: work between turns of the event loop
double slice_start = 0;

// What the page is to see before the show gives up the thread.
void hand_over() {
    page->present();
    // The trace file is read by the page while the show waits.
    std::fflush(nullptr);
}

[[noreturn]] void halt() {
    machine::flush_refreshes();
    hand_over();
    page_stopped();
    for (;;) page_halt();
}

int64_t page_time() { return static_cast<int64_t>(page_time_ms() * ns_per_ms); }

int64_t advance(int64_t t) {
    int64_t now = machine::now();
    if (stop_at >= 0 && t > stop_at) {
        // First up to the stopping time, so that the refreshes before it are
        // handed out; then no further.
        if (now >= stop_at) halt();
        t = stop_at;
    }
    if (virtual_clock) {
        if (emscripten_get_now() - slice_start >= slice_ms) {
            hand_over();
            page_turn(page->latest());
            slice_start = emscripten_get_now();
        }
        return t;
    }
    for (;;) {
        int64_t reached = page_time();
        if (reached >= t) return t;
        // The machine polls at the page's time: the refreshes that started by
        // then go out, with the sound and the keys of that stretch.
        if (reached > now) return reached;
        hand_over();
        page_next_frame(page->latest());
    }
}

void take_keys() {
    for (int b; (b = page_take_key()) >= 0;) keyboard::receive(static_cast<uint8_t>(b));
}

// Connects the show to the page. False with `problem` when the trace the page
// reads cannot be opened.
bool start(const Options& options, std::string* problem) {
    page = new Page;
    virtual_clock = page_virtual_clock() != 0;
    // A stop later than the clock counts (292 years of nanoseconds) is no stop:
    // the show ends long before it. NaN fails the test as well.
    double at = page_stop_at_ms();
    constexpr double latest_stop_ms = static_cast<double>(INT64_MAX / ns_per_ms);
    stop_at = at >= 0 && at < latest_stop_ms ? static_cast<int64_t>(at) * ns_per_ms : -1;
    slice_ms = page_slice_ms();
    slice_start = emscripten_get_now();
    // The page reads the trace while the show runs; --trace FILE still names
    // another file in the page's memory.
    if (options.trace_file.empty() && !trace_open("/kelpo.trace", problem)) return false;
    machine::add_sink(page);
    machine::set_event_pump(take_keys);
    machine::set_advance(advance);
    audio::start_virtual(page_sound, "WebAudio");
    return true;
}

// The last picture goes to the page.
bool stop() {
    hand_over();
    machine::set_advance(nullptr);
    machine::set_event_pump(nullptr);
    return true;
}

}  // namespace

extern const Host web_host{Backend::web, start, 1, stop};

}  // namespace platform
