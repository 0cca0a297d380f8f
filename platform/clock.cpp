// Show time, the display's refresh grid, and the sound frames due by a moment.
#include "platform/clock.h"

#include "platform/audio.h"

namespace platform {

namespace {
// 70.086 Hz as a fraction: refresh k starts at k * 10^12 / 70086 ns.
constexpr __int128 refresh_ns_num = 1000000000000;
constexpr __int128 refresh_ns_den = 70086;
}  // namespace

int64_t refresh_time(int64_t k) {
    return static_cast<int64_t>(k * refresh_ns_num / refresh_ns_den);
}

int64_t refresh_after(int64_t t) {
    if (t < 0) return 0;
    int64_t k = static_cast<int64_t>(t * refresh_ns_den / refresh_ns_num);
    while (refresh_time(k) <= t) ++k;
    return k;
}

int64_t audio_frames_until(int64_t t) {
    return static_cast<int64_t>(static_cast<__int128>(t) * audio::sample_rate / 1000000000);
}

}  // namespace platform
