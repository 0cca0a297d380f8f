// The sound-making blocks of the show's instruments.
#include "tools/music/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace song {

// Noise and filters yield one float per call and carry state between calls, so call order shapes
// their output. The gain and envelope functions depend on their arguments alone. A finished Wave
// takes fade_out before to_pcm, which turns it into integers.
float Noise::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly: 0 gives -1, 0xFFFFFF just under 1.
    return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
}

OnePole::OnePole(float cutoff_hz, float rate)
    : coefficient_(1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * cutoff_hz / rate)) {}

float OnePole::lowpass(float x) {
    state_ += coefficient_ * (x - state_);
    return state_;
}

SineTable::SineTable(uint32_t size) : table_(size) {
    for (uint32_t i = 0; i < size; ++i)
        table_[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / size));
}

float resonant_lowpass_gain(float freq, float cutoff, float q) {
    float r = freq / cutoff;
    float a = 1.0f - r * r;
    // At the cutoff r is 1 and a is 0, so the gain equals q.
    return 1.0f / std::sqrt(a * a + (r / q) * (r / q));
}

float settling_decay(float t, float tau, float length) {
    if (t >= length) return 0.0f;
    // Subtracting this leftover and rescaling makes the curve meet 0 at `length` without a step.
    float floor = std::exp(-length / tau);
    return (std::exp(-t / tau) - floor) / (1.0f - floor);
}

std::vector<int16_t> to_pcm(const Wave& wave, float peak) {
    float largest = 0;
    for (float v : wave) largest = std::max(largest, std::fabs(v));
    // A silent or empty wave would otherwise divide by zero.
    float scale = largest > 0 ? peak * 32767.0f / largest : 0.0f;
    std::vector<int16_t> pcm(wave.size());
    std::transform(wave.begin(), wave.end(), pcm.begin(), [&](float v) {
        return static_cast<int16_t>(std::lround(std::clamp(v * scale, -32767.0f, 32767.0f)));
    });
    return pcm;
}

void fade_out(Wave& wave, size_t frames) {
    // Without this, a fade longer than the wave would wrap `start`.
    frames = std::min(frames, wave.size());
    size_t start = wave.size() - frames;
    for (size_t i = 0; i < frames; ++i)
        wave[start + i] *= static_cast<float>(frames - i) / static_cast<float>(frames);
}

}  // namespace song
