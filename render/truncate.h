// render/truncate.h: float to integer conversion of the renderer.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// Truncation toward zero. Values outside the 32-bit range (a vertex just off the
// near plane projects arbitrarily far, a broken file may hold huge depths) would
// make the conversion undefined: they saturate, and NaN gives 0. The fillers clip
// whatever results.
inline int32_t truncate_to_int32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
