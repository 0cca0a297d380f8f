// Runs the stand-in PC's time line: refreshes, keys and sound handed out in time order.
#include "platform/machine.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <deque>
#include <thread>

#include "fileio/atomic_file.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/keyboard_controller.h"
#include "platform/system.h"

namespace platform::machine {

namespace {

using Clock = std::chrono::steady_clock;

// Behind its time line by more than this, the show is taken to have been stopped.
constexpr int64_t stall_ns = 1000 * ns_per_ms;

struct KeyByte {
    int64_t at;
    uint8_t byte;
};

struct State {
    std::vector<Sink*> sinks;
    bool real = false;
    Clock::time_point start;
    int64_t now = 0;
    bool paced = true;
    int64_t last_refresh = -1;  // the last refresh handed to the sinks
    // The last frame copied is held on screen until this refresh has shown it.
    int64_t hold_until = -1;
    int64_t copied_after = -1;   // the last refresh handed out when it was copied
    bool frame_pending = false;  // under the real clock: a frame copied, not displayed yet
    std::deque<KeyByte> keys;    // in time order
    EventPump pump = nullptr;
    Advance advance = nullptr;
    AudioPull pull = nullptr;
    int64_t audio_frames = 0;  // stereo frames pulled so far
    int close_requests = 0;
    bool stopped = false;
    // Under the real clock, the show's own time line: where the virtual clock
    // would stand. Each wait ends at a time computed from it, never from the
    // moment the wait began, so that the time the show spends working between
    // waits is not added to its delays; a show that fell behind finds its next
    // waits already over and catches up.
    int64_t timeline = 0;
    int64_t timeline_refresh = -1;  // the last refresh the time line has displayed
    // As hold_until and copied_after, on the time line.
    int64_t timeline_hold_until = -1;
    int64_t timeline_copied_after = -1;
};

State state;
volatile std::sig_atomic_t signal_requests = 0;
volatile std::sig_atomic_t signal_requests_seen = 0;

void read_clock() {
    if (!state.real) return;
    auto elapsed = Clock::now() - state.start;
    state.now = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
}

void pull_audio() {
    if (!state.pull) return;
    int64_t due = audio_frames_until(state.now) - state.audio_frames;
    if (due <= 0) return;
    state.audio_frames += due;
    state.pull(due);
}

void hand_out(int64_t k) {
    state.last_refresh = k;
    state.frame_pending = false;
    for (Sink* sink : state.sinks) sink->refresh(k, refresh_time(k));
}

// Refreshes that started before `t` (or at it, with `inclusive`). The real clock
// cannot go back for the ones a busy show let pass: only the latest is shown.
void hand_out_refreshes(int64_t t, bool inclusive) {
    int64_t end = refresh_after(inclusive ? t : t - 1);  // first one not due
    if (end - 1 <= state.last_refresh) return;
    int64_t first = state.real ? end - 1 : state.last_refresh + 1;
    for (int64_t k = first; k < end; ++k) hand_out(k);
}

void deliver_due_keys() {
    while (!state.keys.empty() && state.keys.front().at <= state.now && !state.stopped) {
        uint8_t byte = state.keys.front().byte;
        state.keys.pop_front();
        keyboard::receive(byte);
    }
}

void handle_signals() {
    while (signal_requests_seen != signal_requests && !state.stopped) {
        signal_requests_seen = signal_requests_seen + 1;
        request_close();
    }
}

// Under the real clock: sleeps towards `t`, waking for the next refresh, for the
// next scripted key and at least every few milliseconds for the window's events.
void sleep_towards(int64_t t) {
    int64_t wake =
        std::min({t, refresh_time(state.last_refresh + 1) + 1, state.now + 4 * ns_per_ms});
    if (!state.keys.empty()) wake = std::min(wake, std::max(state.keys.front().at, state.now));
    std::this_thread::sleep_until(state.start + std::chrono::nanoseconds(wake));
}

// The pacing of frame_copying on the real clock's time line: the refreshes the
// virtual clock would have displayed by now are the ones before the time line.
// Returns the time at which the waiting frame's refresh starts, or -1 when no
// frame is waiting.
int64_t timeline_frame_wait() {
    int64_t shown = refresh_after(state.timeline - 1) - 1;
    if (shown > state.timeline_refresh) state.timeline_refresh = shown;
    if (!state.paced || state.timeline_refresh >= state.timeline_hold_until) return -1;
    state.timeline_refresh = state.timeline_hold_until;
    return refresh_time(state.timeline_refresh);
}

}  // namespace

void add_sink(Sink* sink) { state.sinks.push_back(sink); }
void remove_sinks() { state.sinks.clear(); }

void mode_changed(int mode) {
    for (Sink* sink : state.sinks) sink->mode_changed(mode);
}

void use_real_clock() {
    state.real = true;
    state.start = Clock::now() - std::chrono::nanoseconds(state.now);
    state.timeline = state.now;
    state.timeline_refresh = state.last_refresh;
    state.timeline_hold_until = state.hold_until;
    state.timeline_copied_after = state.copied_after;
    state.frame_pending = state.hold_until > state.last_refresh;
}

bool is_virtual() { return !state.real; }

int64_t now() {
    read_clock();
    return state.now;
}

int64_t timeline() { return state.real ? state.timeline : state.now; }

void set_paced(bool paced) { state.paced = paced; }

void service() {
    if (state.stopped) return;
    read_clock();
    pull_audio();
    hand_out_refreshes(state.now, false);
    if (state.pump) state.pump();
    handle_signals();
    deliver_due_keys();
}

void run_until(int64_t t) {
    while (!state.stopped) {
        service();
        if (state.now >= t) break;
        if (state.real) {
            sleep_towards(t);
            continue;
        }
        // Time jumps, stopping where a key byte arrives.
        int64_t next = t;
        if (!state.keys.empty()) next = std::min(next, state.keys.front().at);
        if (state.advance) next = state.advance(next);
        state.now = std::max(next, state.now);
    }
    if (state.real) {
        // A wait found more than a stall's length over was not a slow show but a
        // stopped one (the program suspended, the machine asleep): the music
        // stopped with it, so the time line starts afresh from now instead of
        // racing through the pictures it missed.
        bool stalled = state.now - t > stall_ns;
        state.timeline = std::max(state.timeline, stalled ? state.now : t);
    }
}

void frame_copying() {
    service();
    if (state.real) {
        int64_t wait = timeline_frame_wait();
        if (wait >= 0) run_until(wait);
        // The latest refresh shows the waiting frame before it is replaced, unless
        // it was handed out already: then a show behind its time line drops it.
        int64_t latest = refresh_after(state.now) - 1;
        if (state.frame_pending && state.paced && latest > state.last_refresh) hand_out(latest);
        state.timeline_copied_after = state.timeline_refresh;
        state.timeline_hold_until = state.timeline_refresh + 1;
        state.frame_pending = true;
        return;
    }
    if (state.paced && state.last_refresh < state.hold_until) {
        const int64_t k = state.hold_until;
        run_until(refresh_time(k));
        // The refresh starting now shows the waiting frame before it is replaced.
        if (state.last_refresh < k) hand_out(k);
    }
    // The refreshes up to now have been handed out: the frame is first seen in
    // the next one.
    state.copied_after = state.last_refresh;
    state.hold_until = state.last_refresh + 1;
}

void hold_shown_frame(int64_t refreshes) {
    if (refreshes <= 1) return;
    state.hold_until = std::max(state.hold_until, state.copied_after + refreshes);
    state.timeline_hold_until =
        std::max(state.timeline_hold_until, state.timeline_copied_after + refreshes);
}

bool paced() { return state.paced; }

void flush_refreshes() {
    read_clock();
    pull_audio();
    hand_out_refreshes(state.now, true);
}

void pull_audio_now() {
    read_clock();
    pull_audio();
}

void schedule_keys(int64_t at, std::vector<uint8_t> bytes) {
    auto pos = std::upper_bound(state.keys.begin(), state.keys.end(), at,
                                [](int64_t t, const KeyByte& k) { return t < k.at; });
    for (uint8_t b : bytes) pos = std::next(state.keys.insert(pos, KeyByte{at, b}));
}

void request_close() {
    ++state.close_requests;
    if (state.close_requests == 1 && keyboard::handler()) {
        // Escape goes down and comes up: the show's own Escape exit ends it.
        keyboard::receive(0x01);
        keyboard::receive(0x81);
        return;
    }
    platform::exit(0);
}

void request_close_from_signal() {
    signal_requests = signal_requests + 1;
    // A show that has not answered two requests is stuck (a recording whose ffmpeg
    // no longer reads, say): the third ends the program at once.
    if (signal_requests - signal_requests_seen >= 3) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        fileio::remove_temporaries();
        std::raise(SIGTERM);
    }
}

bool signal_pending() { return signal_requests != signal_requests_seen; }

void set_event_pump(EventPump pump) { state.pump = pump; }
void set_advance(Advance advance) { state.advance = advance; }

void set_audio_pull(AudioPull pull) {
    read_clock();
    state.pull = pull;
    state.audio_frames = audio_frames_until(state.now);
}

void stop() { state.stopped = true; }
bool stopped() { return state.stopped; }

void reset() {
    state.sinks.clear();
    state.keys.clear();
    state.real = false;
    state.now = 0;
    state.paced = true;
    state.last_refresh = -1;
    state.hold_until = -1;
    state.copied_after = -1;
    state.pump = nullptr;
    state.advance = nullptr;
    state.pull = nullptr;
    state.audio_frames = 0;
    state.close_requests = 0;
    state.stopped = false;
    state.timeline = 0;
    state.timeline_refresh = -1;
    state.timeline_hold_until = -1;
    state.timeline_copied_after = -1;
    state.frame_pending = false;
    signal_requests_seen = signal_requests;
}

}  // namespace platform::machine
