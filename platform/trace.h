// platform/trace.h: the event trace of --trace FILE.
//
// One line per event: "<ms> <event> [args]", ms being show time (virtual under
// the virtual clock). The platform writes its own events (mode, show, retrace,
// delay, palette, open, key, exit); other modules add theirs through trace_event.
// Without --trace nothing is written and the calls cost next to nothing.
#pragma once

namespace platform {

bool trace_enabled();

// printf-style text of the event and its arguments, without the time stamp and
// without the line break: trace_event("camera %s", name).
void trace_event(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
