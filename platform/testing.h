// platform/testing.h: the stand-in PC back at its state at program start, for
// tests that run many shows' worth of platform calls in one process.
#pragma once

namespace platform {

// Virtual clock at 0 with pacing, no host, no trace, no sinks, nothing
// scheduled, no keyboard handler, interrupts enabled, VGA as at power-on, no
// sound source. platform::init starts from here too.
void reset();

}  // namespace platform
