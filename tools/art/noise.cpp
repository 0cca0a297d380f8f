// Reproducible noise from an integer hash of lattice point and seed.
#include "tools/art/noise.h"

#include <cmath>

namespace art {

uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
    // The casts to unsigned make negative coordinates wrap modulo 2^32, so they hash as well as
    // positive ones.
    uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^
                 static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float hash01(int32_t x, int32_t y, uint32_t seed) {
    // Dropping 8 bits leaves 24, which a float holds exactly; the largest result is
    // 16777215/16777216, so rounding never yields 1.
    return static_cast<float>(hash(x, y, seed) >> 8) / 16777216.0f;
}

namespace {

int wrap(int v, int period) {
    if (period <= 0) return v;
    v %= period;
    // The remainder keeps the sign of v: with period 8, -1 stays -1 and is lifted to 7.
    return v < 0 ? v + period : v;
}

float fade(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

float value_noise(float x, float y, uint32_t seed, int period_x, int period_y) {
    // Floor, not a plain cast, puts x = -0.25 in cell -1 with an offset of 0.75.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = fade(x - fx), ty = fade(y - fy);
    int x0 = wrap(ix, period_x), x1 = wrap(ix + 1, period_x);
    int y0 = wrap(iy, period_y), y1 = wrap(iy + 1, period_y);
    float a = hash01(x0, y0, seed), b = hash01(x1, y0, seed);
    float c = hash01(x0, y1, seed), d = hash01(x1, y1, seed);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float fractal_noise(float x, float y, int octaves, uint32_t seed, int period_x, int period_y) {
    float sum = 0, weight = 1, total = 0, freq = 1;
    for (int o = 0; o < octaves; ++o) {
        // Periods grow with the frequency: 4 units become 16 at the third octave, so all octaves
        // repeat over the same distance.
        int px = period_x * static_cast<int>(freq), py = period_y * static_cast<int>(freq);
        sum += weight *
               value_noise(x * freq, y * freq, seed + static_cast<uint32_t>(o) * 101u, px, py);
        total += weight;
        weight *= 0.5f;
        freq *= 2.0f;
    }
    // Dividing by the summed weights (1.75 for three octaves) keeps the range of a single octave;
    // octaves must be at least 1.
    return sum / total;
}

}  // namespace art
