// platform/machine.h: the stand-in PC's time line, inside the platform layer.
//
// Everything that happens "by itself" on the PC happens here, on the main thread,
// whenever the show calls into the platform: the display refreshes (each one
// handed to the sinks: window, PNG files, recording), scripted key presses, the
// window's events and requests to end. Under the virtual clock time moves only
// in run_until; under the real clock it is read from the system.
//
// A refresh shows what video memory and the DAC hold once everything that runs
// at its start time has run: a palette upload right after a retrace wait is seen
// in that refresh, as on the VGA, where the beam starts after the retrace.
#pragma once
#include <cstdint>
#include <vector>

namespace platform::machine {

// Receives every display refresh in order.
class Sink {
public:
    virtual ~Sink() = default;
    // Refresh `index`, starting at show time `time`; the picture is the one
    // picture.h captures now.
    virtual void refresh(int64_t index, int64_t time) = 0;
    // The display mode changed (sinks that print progress clear their line).
    virtual void mode_changed(int mode) {}
};

void add_sink(Sink* sink);
void remove_sinks();

// The display mode changed: tells the sinks.
void mode_changed(int mode);

// Clock choice; the virtual clock is the default.
void use_real_clock();
bool is_virtual();
int64_t now();

// The show's own time line: the time at which its last wait (delay, retrace or
// frame pacing) was due to end, or now if later on the virtual clock. The virtual
// clock stands on it; the real clock runs ahead of it by the time the show has
// worked since, so waits that end a while after it must be measured from it.
int64_t timeline();

// Pacing: a frame copied to video memory is displayed for at least one refresh.
void set_paced(bool paced);

// A poll point: reads the real clock, pumps the window's events, delivers the key
// bytes that are due and hands the refreshes that are due to the sinks.
void service();

// Lets show time pass until `t`, polling all the while; the time line is then at
// `t` (or later).
void run_until(int64_t t);

// Called just before a full frame is copied to video memory: with pacing, waits
// until the previous frame has been displayed for as long as it is held.
void frame_copying();

// The frame last copied stays on screen for at least `refreshes` refreshes from
// the first that shows it: the time a period PC took to compute the next one
// (platform/period_pc.h), which it shows meanwhile.
void hold_shown_frame(int64_t refreshes);
bool paced();

// Hands every refresh that has started by now to the sinks (the one starting
// exactly now included), so that a recording ends on the last picture.
void flush_refreshes();

// Key bytes that arrive at show time `at` (for --keys).
void schedule_keys(int64_t at, std::vector<uint8_t> bytes);

// Called from the main thread when the window's close button is pressed. The
// first request delivers Escape to an installed keyboard handler, whose exit then
// ends the show; without a handler, or when asked again, the program ends at
// once with status 0.
void request_close();

// Async-signal-safe: notes a close request, handled at the next poll point.
void request_close_from_signal();

// Whether a close request from a signal waits to be handled: for an output
// that would otherwise wait without end (an encoder that stopped reading).
bool signal_pending();

// Pulled by the window's event pump at every poll point (null: no window).
using EventPump = void (*)();
void set_event_pump(EventPump pump);

// How the virtual clock moves on when the show waits until `t` (null: at once).
// Returns the time reached, at most `t`; the machine polls there and asks again
// while `t` is still ahead. A host that paces virtual time to a clock of its own,
// or stops it at a given moment, yields to its event loop in here.
using Advance = int64_t (*)(int64_t t);
void set_advance(Advance advance);

// Pulled with the number of stereo frames of show time that passed since the
// last call, the first time with those since it was set: the virtual sound
// output.
using AudioPull = void (*)(int64_t frames);
void set_audio_pull(AudioPull pull);

// Pulls the sound of the show time up to now (virtual clock).
void pull_audio_now();

// Once the program ends nothing is delivered or polled any more.
void stop();
bool stopped();

// Back to the state at program start (virtual clock at 0, nothing scheduled, no
// sinks); for tests.
void reset();

}  // namespace platform::machine
