// platform/testing.h: the stand-in PC back at its state at program start, for
// tests that run many shows' worth of platform calls in one process.
#pragma once

namespace vga {
void reset();  // text mode, video memory and DAC zero
}

namespace platform {

// Virtual clock at 0 with pacing, no trace, no sinks, nothing scheduled, no
// keyboard handler, interrupts enabled, VGA as at power-on, no sound source.
void reset();

}  // namespace platform
