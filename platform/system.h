// platform/system.h: start-up, shut-down, time and the interrupt flag of the
// stand-in PC.
#pragma once
#include <cstdint>

namespace platform {

// Parses the platform's command-line options (back end, pacing, recording, trace,
// scripted keys; see --help) and starts the chosen back end. Prints usage and
// exits for --help, --version and bad options.
void init(int argc, char** argv);

// As init, for a program other than the show that draws frames of its own size
// (from 1 x 1 to 8192 x 8192): mode 13h then shows `display_width` x
// `display_height` pixels (vga::frame_width), and the hosts (window,
// recording, frames, screenshots) take that size from their start.
void init(int argc, char** argv, int display_width, int display_height);

// The name the platform's messages begin with (argv[0] of init without its
// folders: "demo", "scenetool play") and what its recordings hold ("the show";
// a program other than the show names its own before init).
const char* program();
const char* recorded_subject();
void set_recorded_subject(const char* subject);

// Ends the program with `status` after closing everything the platform opened:
// the audio output, the window, a recording (its file is finished and playable),
// the trace ("exit <status>"). Never returns.
[[noreturn]] void exit(int status);

// Whether the program is on its way out (exit, or the end of main, has begun
// closing everything): an output that fails then leaves the end to go on.
bool exiting();

// Milliseconds of show time since init: real time in the window back end, virtual
// time (advanced only by delays and retrace waits) in the headless and record back
// ends.
uint32_t now_ms();

// Waits `ms` milliseconds of show time ("delay <ms>" in the trace).
void delay_ms(uint32_t ms);

// The CPU's interrupt flag. While interrupts are disabled, key events and the
// window's events wait; they are delivered when interrupts are enabled again.
void disable_interrupts();
void enable_interrupts();
bool interrupts_enabled();

// Runs `handler` as the CPU takes an interrupt: with interrupts disabled, and
// enabled again when it returns (what arrived meanwhile is delivered by the next
// enable_interrupts or the interrupted code's own delivery).
void take_interrupt(void (*handler)());

// True when the show runs on the virtual clock (headless or record back end).
bool virtual_clock();

}  // namespace platform
