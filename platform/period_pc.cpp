// The period PCs and what a frame's work costs on them. Where each figure comes
// from is set out in docs/period-pc.md.
#include "platform/period_pc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/trace.h"

namespace platform::pc {

namespace {

constexpr Model models[] = {
    // A 486DX2 at 66 MHz with a local-bus graphics card: the common machine of
    // 1993 and 1994.
    {"486", "486DX2, 66 MHz, local-bus VGA", 66.0,
     /*node*/ 7000, /*vertex*/ 280, /*face_listed*/ 90, /*sort_step*/ 12,
     /*face_drawn*/ 150, /*triangle*/ 2100, /*row*/ 50, /*pixel*/ 13,
     /*memory*/ 22, /*video*/ 12,
     /*gif_byte*/ 90, /*gif_pixel*/ 20, /*dac_write_us*/ 1.0, /*file_open_ms*/ 18,
     /*disk*/ 1.5},
    // A Pentium at 90 MHz with a PCI graphics card: the new machine of 1995.
    {"pentium", "Pentium, 90 MHz, PCI VGA", 90.0,
     /*node*/ 2500, /*vertex*/ 50, /*face_listed*/ 45, /*sort_step*/ 6,
     /*face_drawn*/ 80, /*triangle*/ 1200, /*row*/ 30, /*pixel*/ 7,
     /*memory*/ 45, /*video*/ 18,
     /*gif_byte*/ 45, /*gif_pixel*/ 10, /*dac_write_us*/ 1.0, /*file_open_ms*/ 18,
     /*disk*/ 2.0},
    // Today's machine: every frame in one refresh.
    {"fast", "one refresh a frame", 0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

const Model* active = nullptr;
bool loads_priced = false;

bool pricing() { return active != nullptr && machine::paced(); }

std::string_view ms_text(int64_t ns, char (&buf)[32]) {
    std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(ns / 1000000),
                  static_cast<long long>(ns / 1000 % 1000));
    return buf;
}

bool is_fast(const Model& m) { return m.mhz == 0.0; }

}  // namespace

const Model* find_model(std::string_view name) {
    for (const Model& m : models)
        if (name == m.name) return &m;
    return nullptr;
}

const char* model_names() { return "486, pentium, fast"; }

int64_t cost_ns(const Model& m, const FrameWork& w) {
    if (is_fast(m)) return 0;
    const double cycles = m.node * double(w.nodes) + m.vertex * double(w.vertices) +
                          m.face_listed * double(w.faces_listed) +
                          m.sort_step * double(w.sort_steps) +
                          m.face_drawn * double(w.faces_drawn) + m.triangle * double(w.triangles) +
                          m.row * double(w.rows) + m.pixel * double(w.pixels) +
                          m.gif_byte * double(w.gif_bytes) + m.gif_pixel * double(w.gif_pixels);
    // MHz is cycles per microsecond, MB/s bytes per microsecond.
    const double us = cycles / m.mhz + double(w.memory_bytes) / m.memory_mb_per_s +
                      double(w.video_bytes) / m.video_mb_per_s +
                      m.dac_write_us * double(w.dac_writes);
    return static_cast<int64_t>(std::llround(us * 1000.0));
}

int64_t file_ns(const Model& m, int64_t bytes) {
    if (is_fast(m)) return 0;
    const double us = m.file_open_ms * 1000.0 + double(bytes) / m.disk_mb_per_s;
    return static_cast<int64_t>(std::llround(us * 1000.0));
}

void use_model(const Model* model) {
    active = model != nullptr && is_fast(*model) ? nullptr : model;
    loads_priced = false;
}

const Model* model() { return active; }

void frame_work(const FrameWork& w) {
    if (!pricing()) return;
    const int64_t ns = cost_ns(*active, w);
    // Whole refreshes: a frame finished during a refresh is first seen in the next.
    const int64_t period = refresh_time(1);
    const int64_t refreshes = std::max<int64_t>(1, (ns + period - 1) / period);
    machine::hold_shown_frame(refreshes);
    trace_event(
        "pc %lld.%03lld ms %lld refreshes: %lld nodes %lld vertices %lld faces %lld "
        "sorted %lld drawn %lld triangles %lld rows %lld pixels",
        static_cast<long long>(ns / 1000000), static_cast<long long>(ns / 1000 % 1000),
        static_cast<long long>(refreshes), static_cast<long long>(w.nodes),
        static_cast<long long>(w.vertices), static_cast<long long>(w.faces_listed),
        static_cast<long long>(w.sort_steps), static_cast<long long>(w.faces_drawn),
        static_cast<long long>(w.triangles), static_cast<long long>(w.rows),
        static_cast<long long>(w.pixels));
}

void price_loads(bool on) { loads_priced = on; }

void file_read(const char* dos_name, int64_t bytes) {
    if (!loads_priced || !pricing()) return;
    const int64_t ns = file_ns(*active, bytes);
    char ms[32];
    trace_event("pc load %s ms: %s %lld bytes", ms_text(ns, ms).data(), dos_name,
                static_cast<long long>(bytes));
    // From the show's time line, as every wait of the show: on the real clock
    // the time spent working before it is not added to it.
    machine::run_until(machine::timeline() + ns);
}

void spend(const FrameWork& w) {
    if (!loads_priced || !pricing()) return;
    const int64_t ns = cost_ns(*active, w);
    char ms[32];
    trace_event("pc load %s ms: %lld decoded %lld pixels %lld dac", ms_text(ns, ms).data(),
                static_cast<long long>(w.gif_bytes), static_cast<long long>(w.gif_pixels),
                static_cast<long long>(w.dac_writes));
    // From the show's time line, as every wait of the show: on the real clock
    // the time spent working before it is not added to it.
    machine::run_until(machine::timeline() + ns);
}

}  // namespace platform::pc
