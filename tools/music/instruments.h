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
    instrument_count = pluck
};

// Drums sound as rendered when triggered with C-4. The pitched instruments sound
// at the written note, except the bass, which sounds two octaves below it: its wave
// is long enough for a clean low end while its C-4 rate stays below 65536.
constexpr int bass_octave_shift = 2;
constexpr int drum_pitch = 48;  // C-4

// All instruments, in the order of the enum.
std::vector<s3m::Sample> make_instruments();

}  // namespace song
