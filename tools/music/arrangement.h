// tools/music/arrangement.h: how one 64-row pattern of the tune is put together
// from its layers: drums, bass, pad chords, arpeggio, melody with its echo.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "tools/music/instruments.h"
#include "tools/s3m/s3m.h"

namespace song {

// The tune's channels, in module order.
enum Channel : uint8_t {
    ch_kick,
    ch_snare,
    ch_hat,  // closed and open hat share it, so a closed hat chokes an open one
    ch_bass,
    ch_lead,
    ch_echo,  // the melody again, three rows late and quieter
    ch_arp,
    ch_pad1,
    ch_pad2,
    ch_pad3,
    ch_crash,
    ch_control,  // no notes: the tempo changes and pattern breaks of the form
    channel_count
};

constexpr int steps_per_bar = 16;  // a row is a sixteenth note
constexpr int bars_per_pattern = s3m::rows_per_pattern / steps_per_bar;

// A chord: the bass root (sounding pitch, 12 * octave + semitone) and three pad
// tones in close voicing around middle C.
struct Chord {
    int root;
    std::array<int, 3> tones;
};

// One bar of drums, a character per sixteenth. Kick and snare: 'x' hit, 'X'
// accent, 'g' ghost, 'r' roll (loudness rising through the bar). Hats: 'c'
// closed, 'C' accented closed, 'o' open. '.' is nothing.
struct DrumBar {
    const char* kick;
    const char* snare;
    const char* hat;
};

struct PatternPlan {
    // Rows the pattern plays, a whole number of beats (4 rows) up to 64 (a held
    // tail any number up to 64). A shorter
    // pattern ends with a break, and its layers stop where it does: a melody keeps
    // its 64 rows and is heard up to there.
    int rows = s3m::rows_per_pattern;
    std::array<Chord, bars_per_pattern> chords;
    std::array<const DrumBar*, bars_per_pattern> drums;
    // Bass, a character per sixteenth: 'R' root, 'O' octave above, 'F' fifth,
    // '-' cut, '.' hold. Null: no bass.
    const char* bass = nullptr;
    // Arpeggio over the chord an octave up: chord-tone indices cycled per
    // sixteenth ('3' is the root two octaves up). Null: none.
    const char* arp = nullptr;
    uint8_t pad_volume = 0;        // 0: no pad
    const char* melody = nullptr;  // a phrase of 64 rows, or null
    Instrument melody_instrument = lead;
    int melody_transpose = 0;
    uint8_t melody_volume = 0;
    bool crash = false;                  // crash cymbal on the first row
    float level_from = 1, level_to = 1;  // loudness ramp over the pattern
    // A held tail: the chord that sounds goes on (the pad tied in, not struck
    // again) for any number of rows, not only whole beats: what a section at
    // its steady tempo needs beyond its bars to end where its show segment does.
    bool held = false;
};

// Writes the pattern `plan` describes. False, with `problem`, when a layer is
// malformed (a bar string not 16 long, a phrase that is not 64 rows, a note out of
// the tracker's range) or the length is not a whole number of beats.
bool build_pattern(const PatternPlan& plan, s3m::Pattern* pattern, std::string* problem);

}  // namespace song
