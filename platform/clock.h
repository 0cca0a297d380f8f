// platform/clock.h: show time and the display's refresh grid.
//
// Show time is kept in nanoseconds. Refresh k of the display starts at
// k / 70.086 s; the grid is computed from the index, never accumulated, so it
// does not drift over a long show.
#pragma once
#include <cstdint>

namespace platform {

constexpr int64_t ns_per_ms = 1000000;

// Start of refresh `k` (k >= 0) in show time.
int64_t refresh_time(int64_t k);

// The first refresh that starts strictly after `t`.
int64_t refresh_after(int64_t t);

// Stereo frames of sound that belong to the show time [0, t).
int64_t audio_frames_until(int64_t t);

}  // namespace platform
