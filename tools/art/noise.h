// tools/art/noise.h: reproducible noise. Every value comes from an integer hash
// of its lattice point and a seed, never from a random-number engine, so the
// pictures are the same on every build and machine.
#pragma once
#include <cstdint>

namespace art {

// A well-mixed 32-bit hash of a lattice point and a seed.
uint32_t hash(int32_t x, int32_t y, uint32_t seed);
// The hash as a float in [0, 1).
float hash01(int32_t x, int32_t y, uint32_t seed);

// Smooth value noise in [0, 1] at (x, y), with a lattice of one unit. With
// periods above 0 the lattice repeats every period_x by period_y units, so the
// noise tiles.
float value_noise(float x, float y, uint32_t seed, int period_x = 0, int period_y = 0);
// Octaves of value noise, each twice the frequency and half the weight of the
// one before; periods (in units of the first octave) make it tile too.
float fractal_noise(float x, float y, int octaves, uint32_t seed, int period_x = 0,
                    int period_y = 0);

}  // namespace art
