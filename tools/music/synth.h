// tools/music/synth.h: the sound-making blocks of the show's instruments.
//
// Everything is computed in floats from fixed seeds and tables, so the same build
// makes the same samples on every run.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/s3m/s3m.h"

namespace song {

using Wave = std::vector<float>;

// White noise from a fixed 32-bit xorshift sequence, in [-1, 1).
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    float next();

private:
    uint32_t state_;
};

// One-pole filters of a cutoff given in Hz at `rate` frames per second.
class OnePole {
public:
    OnePole(float cutoff_hz, float rate);
    float lowpass(float x);
    float highpass(float x) { return x - lowpass(x); }

private:
    float coefficient_;
    float state_ = 0;
};

// sin(2 pi i / size) for i in [0, size): harmonics of a wave whose period divides
// `size` are looked up exactly, so looped waves join without a seam.
class SineTable {
public:
    explicit SineTable(uint32_t size);
    // sin(2 pi cycles / size), `cycles` taken modulo the size.
    float at(uint64_t cycles) const { return table_[cycles % table_.size()]; }
    uint32_t size() const { return static_cast<uint32_t>(table_.size()); }

private:
    std::vector<float> table_;
};

// Gain of a two-pole resonant low-pass filter at `freq` for `cutoff` and `q`.
float resonant_lowpass_gain(float freq, float cutoff, float q);

// Decays from 1 at t = 0 to exactly 0 at t = length, exponentially with time
// constant tau in between: an envelope that settles for good, so what follows it
// can loop.
float settling_decay(float t, float tau, float length);

// Scales `wave` so that its largest magnitude is `peak` (of full scale) and turns it
// into 16-bit frames.
std::vector<int16_t> to_pcm(const Wave& wave, float peak);

// Multiplies the last `frames` of `wave` by a linear ramp down to 0, so a one-shot
// sound ends without a click.
void fade_out(Wave& wave, size_t frames);

}  // namespace song
