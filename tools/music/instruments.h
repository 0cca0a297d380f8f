// tools/music/instruments.h: the show's synthesized instruments.
#pragma once
#include <vector>

#include "tools/s3m/s3m.h"

namespace song {

// Sample numbers as the patterns name them (1-based, in the module's order).
enum Instrument : uint8_t {
    kick = 1,
    snare,
    closed_hat,
    open_hat,
    crash,
    bass,
    lead,
    pad,
    pluck,
    last_chord,
    instrument_count = last_chord
};

// Drums sound as rendered when triggered with C-4. The pitched instruments sound
// at the written note, except the bass, which sounds two octaves below it: its wave
// is long enough for a clean low end while its C-4 rate stays below 65536.
constexpr int bass_octave_shift = 2;
constexpr int drum_pitch = 48;  // C-4

// The tune's closing chord, B minor from the low bass up, is one sample that
// sounds as rendered at C-4. Its decay is part of the wave, so it dies away at the
// same pace whatever the pitches, and ends in silence.
constexpr float last_chord_seconds = 2.9f;

// All instruments, in the order of the enum.
std::vector<s3m::Sample> make_instruments();

}  // namespace song
