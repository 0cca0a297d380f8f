// The instruments: drums from swept sines, noise and clangy square partials; the
// pitched ones from sums of harmonics over a table whose size is a whole number
// of their periods, so that each loop repeats the wave exactly.
#include "tools/music/instruments.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "tools/music/synth.h"

namespace song {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float middle_c = 261.6256f;
constexpr float peak = 0.95f;  // of full scale; the channel volumes do the mixing

size_t frames_of(float seconds, float rate) { return static_cast<size_t>(seconds * rate); }

s3m::Sample one_shot(const char* name, const Wave& wave, uint32_t rate, uint8_t volume) {
    return {name, to_pcm(wave, peak), rate, volume, 0, 0};
}

// Sample whose first `attack` frames play once and whose rest loops.
s3m::Sample looped(const char* name, const Wave& wave, uint32_t c2spd, uint8_t volume,
                   size_t attack) {
    return {name,
            to_pcm(wave, peak),
            c2spd,
            volume,
            static_cast<uint32_t>(attack),
            static_cast<uint32_t>(wave.size())};
}

// C-4 rate of a wave whose period is `period` frames and that should sound
// `octaves_down` octaves below the written note.
uint32_t c2spd_for(float period, int octaves_down) {
    return static_cast<uint32_t>(
        std::lround(middle_c * period / static_cast<float>(1 << octaves_down)));
}

s3m::Sample make_kick() {
    constexpr float rate = 22050;
    Wave w(frames_of(0.42f, rate));
    Noise noise(0x1badb002);
    OnePole click_filter(3500, rate);
    double phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        float t = static_cast<float>(i) / rate;
        // The pitch drops from about 200 Hz to 48 Hz in the first tens of ms:
        // the thump of the classic drum machines.
        float freq = 48.0f + 110.0f * std::exp(-t / 0.03f) + 50.0f * std::exp(-t / 0.004f);
        phase += 2.0 * std::numbers::pi * freq / rate;
        float attack = std::min(1.0f, t / 0.001f);
        float body = static_cast<float>(std::sin(phase)) * attack * std::exp(-t / 0.17f);
        float click = click_filter.lowpass(noise.next()) * std::exp(-t / 0.003f) * 0.8f;
        w[i] = std::tanh(1.6f * (body + click));
    }
    fade_out(w, frames_of(0.03f, rate));
    return one_shot("Kick (swept sine)", w, 22050, 64);
}

s3m::Sample make_snare() {
    constexpr float rate = 44100;
    Wave w(frames_of(0.30f, rate));
    Noise noise(0x5eed5eed);
    OnePole low_cut(900, rate), high_cut(9000, rate);
    double phase1 = 0, phase2 = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        float t = static_cast<float>(i) / rate;
        float bend = 1.0f + 0.3f * std::exp(-t / 0.01f);
        phase1 += 2.0 * std::numbers::pi * 185.0 * bend / rate;
        phase2 += 2.0 * std::numbers::pi * 330.0 * bend / rate;
        float tone = 0.6f * static_cast<float>(std::sin(phase1)) * std::exp(-t / 0.05f) +
                     0.3f * static_cast<float>(std::sin(phase2)) * std::exp(-t / 0.035f);
        float rattle = high_cut.lowpass(low_cut.highpass(noise.next())) * std::exp(-t / 0.09f);
        float attack = std::min(1.0f, t / 0.0007f);
        w[i] = std::tanh(1.3f * attack * (tone + 0.9f * rattle));
    }
    fade_out(w, frames_of(0.02f, rate));
    return one_shot("Snare (noise+tone)", w, 44100, 64);
}

// Noise and six detuned square partials through a steep high-pass: metal without
// a pitch. Shared by the hats and the crash, which differ in decay and colour.
Wave metal(float rate, float seconds, float decay, float cutoff, float noise_share, uint32_t seed) {
    constexpr float partials[] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
    Wave w(frames_of(seconds, rate));
    Noise noise(seed);
    OnePole hp1(cutoff, rate), hp2(cutoff, rate);
    for (size_t i = 0; i < w.size(); ++i) {
        float t = static_cast<float>(i) / rate;
        float squares = 0;
        for (float f : partials) squares += std::sin(2.0f * pi * 1.6f * f * t) >= 0 ? 1.0f : -1.0f;
        float raw = noise_share * noise.next() + (1.0f - noise_share) * squares / 6.0f;
        float attack = std::min(1.0f, t / 0.0005f);
        w[i] = hp2.highpass(hp1.highpass(raw)) * attack * std::exp(-t / decay);
    }
    fade_out(w, frames_of(0.01f, rate));
    return w;
}

s3m::Sample make_closed_hat() {
    return one_shot("Closed hat", metal(44100, 0.10f, 0.025f, 7000, 0.6f, 0xc105ed), 44100, 64);
}

s3m::Sample make_open_hat() {
    return one_shot("Open hat", metal(44100, 0.45f, 0.16f, 6500, 0.55f, 0x0be4a7), 44100, 64);
}

s3m::Sample make_crash() {
    Wave w = metal(32000, 1.5f, 0.5f, 3000, 0.8f, 0xc4a54);
    fade_out(w, frames_of(0.4f, 32000));
    return one_shot("Crash", w, 32000, 64);
}

// The bass: a saw with a strong fundamental through a resonant low-pass whose
// cutoff falls from bright to dark in a quarter of a second, then holds; the held
// part loops. Rendered so that one period is 336 frames at C2.
s3m::Sample make_bass() {
    constexpr uint32_t period = 336;
    constexpr float freq = middle_c / 4;  // what the period sounds as: C2
    constexpr float rate = freq * period;
    constexpr int harmonics = 100;
    constexpr float settle = 0.25f;
    size_t attack = (frames_of(settle, rate) / period + 1) * period;
    Wave w(attack + 4 * period);
    SineTable table(period);
    for (size_t n = 0; n < w.size(); ++n) {
        float t = static_cast<float>(n) / rate;
        float sweep = settling_decay(t, 0.06f, settle);
        float cutoff = 320.0f + 2400.0f * sweep;
        float level =
            (0.65f + 0.35f * settling_decay(t, 0.08f, settle)) * std::min(1.0f, t / 0.002f);
        float v = 0;
        for (int h = 1; h <= harmonics; ++h) {
            float weight = (h == 1 ? 1.6f : 1.0f) / static_cast<float>(h);
            v += weight * resonant_lowpass_gain(freq * h, cutoff, 2.2f) * table.at(uint64_t(h) * n);
        }
        w[n] = level * v;
    }
    return looped("Bass (saw, filter env)", w, c2spd_for(period, bass_octave_shift), 64, attack);
}

// One sine component of a looped wave: `cycles` periods over the table.
struct Partial {
    uint64_t cycles;
    float weight;
};

// Saws at `cycles` periods over the table (the first one the reference, taken as
// sounding at middle C), each harmonic weighted by a low-pass at `cutoff` Hz.
std::vector<Partial> detuned_saws(const std::vector<uint32_t>& cycles, int harmonics, float cutoff,
                                  float q) {
    std::vector<Partial> partials;
    float base = static_cast<float>(cycles.front());
    for (uint32_t c : cycles)
        for (int h = 1; h <= harmonics; ++h)
            partials.push_back(
                {uint64_t(h) * c, resonant_lowpass_gain(middle_c * h * c / base, cutoff, q) /
                                      static_cast<float>(h)});
    return partials;
}

float sum(const SineTable& table, const std::vector<Partial>& partials, uint64_t n) {
    float v = 0;
    for (const Partial& p : partials) v += p.weight * table.at(p.cycles * n);
    return v;
}

// The lead: three saws detuned by about 9 cents, beating once per loop.
s3m::Sample make_lead() {
    constexpr uint32_t loop = 16000;
    const std::vector<uint32_t> cycles = {200, 201, 199};
    constexpr size_t attack = 160;
    constexpr float period = float(loop) / 200;
    SineTable table(loop);
    const std::vector<Partial> saws = detuned_saws(cycles, 24, 5000, 0.9f);
    Wave w(attack + loop);
    for (size_t n = 0; n < w.size(); ++n) {
        float fade_in = std::min(1.0f, static_cast<float>(n) / 100.0f);
        w[n] = fade_in * sum(table, saws, n);
    }
    return looped("Lead (detuned saws)", w, c2spd_for(period, 0), 64, attack);
}

// The pad: four dark saws a few cents apart and a soft octave below, swelling in
// over 0.3 s; its loop holds 400 periods, one slow beat of the detuning.
s3m::Sample make_pad() {
    constexpr uint32_t loop = 32000;
    const std::vector<uint32_t> cycles = {400, 402, 398, 401};
    constexpr size_t attack = 6400;
    constexpr float period = float(loop) / 400;
    SineTable table(loop);
    std::vector<Partial> partials = detuned_saws(cycles, 12, 1100, 0.7f);
    partials.push_back({200, 0.5f});   // the octave below
    partials.push_back({600, 0.06f});  // and its fifth, for body
    Wave w(attack + loop);
    for (size_t n = 0; n < w.size(); ++n) {
        float x = std::min(1.0f, static_cast<float>(n) / attack);
        float swell = x * x * (3.0f - 2.0f * x);
        w[n] = swell * sum(table, partials, n);
    }
    return looped("Pad (soft saws)", w, c2spd_for(period, 0), 64, attack);
}

// The pluck: a 25% pulse whose upper harmonics die first, as a plucked string's do.
s3m::Sample make_pluck() {
    constexpr uint32_t period = 80;
    constexpr float rate = middle_c * period;
    constexpr int harmonics = 30;
    SineTable table(period);
    Wave w(frames_of(0.40f, rate));
    for (size_t n = 0; n < w.size(); ++n) {
        float t = static_cast<float>(n) / rate;
        float v = 0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin(pi * h * 0.25f) / static_cast<float>(h) * std::exp(-t * (h - 1) * 7.0f) *
                 table.at(uint64_t(h) * n);
        w[n] = v * std::min(1.0f, t / 0.001f) * std::exp(-t / 0.12f);
    }
    fade_out(w, frames_of(0.01f, rate));
    return one_shot("Pluck (pulse 25%)", w, c2spd_for(period, 0), 64);
}

// The closing chord: the pad's detuned saws on every tone of B minor, struck and
// left to ring. The low-pass closes as it fades, as a struck string's tone darkens,
// and the level falls by a steady 13 dB a second, so its last half second is a
// smooth slope into silence well below hearing.
s3m::Sample make_last_chord() {
    constexpr float rate = 22050;
    constexpr float b1 = 61.735f;
    // B1, B2, F#3, B3, D4, F#4, B4 as ratios to B1.
    constexpr float tones[] = {1, 2, 3, 4, 4.7568f, 6, 8};
    constexpr float tone_weights[] = {1.0f, 0.7f, 0.55f, 0.5f, 0.45f, 0.4f, 0.3f};
    constexpr float detune[] = {1.0f, 1.0052f, 0.9948f};  // about 9 cents either way
    constexpr float tau = 0.66f;
    constexpr size_t block = 64;  // frames between updates of the filter's gains
    Wave w(frames_of(last_chord_seconds, rate));
    struct Voice {
        float freq, weight;
        double phase = 0;
    };
    std::vector<Voice> voices;
    for (size_t i = 0; i < std::size(tones); ++i)
        for (float d : detune)
            for (int h = 1; b1 * tones[i] * d * h < 0.45f * rate && h <= 16; ++h)
                voices.push_back({b1 * tones[i] * d * h, tone_weights[i] / h});
    std::vector<float> gains(voices.size());
    for (size_t n = 0; n < w.size(); ++n) {
        float t = static_cast<float>(n) / rate;
        if (n % block == 0) {
            float cutoff = 700.0f + 2400.0f * std::exp(-t / 0.8f);
            for (size_t v = 0; v < voices.size(); ++v)
                gains[v] = voices[v].weight * resonant_lowpass_gain(voices[v].freq, cutoff, 0.8f);
        }
        float x = 0;
        for (size_t v = 0; v < voices.size(); ++v) {
            x += gains[v] * static_cast<float>(std::sin(voices[v].phase));
            voices[v].phase += 2.0 * std::numbers::pi * voices[v].freq / rate;
        }
        w[n] = x * std::min(1.0f, t / 0.004f) * std::exp(-t / tau);
    }
    fade_out(w, frames_of(0.35f, rate));
    return one_shot("Last chord (B minor)", w, 22050, 64);
}

}  // namespace

std::vector<s3m::Sample> make_instruments() {
    return {make_kick(), make_snare(), make_closed_hat(), make_open_hat(), make_crash(),
            make_bass(), make_lead(),  make_pad(),        make_pluck(),    make_last_chord()};
}

}  // namespace song
