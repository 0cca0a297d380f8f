// tools/music/song.h: the show's music, a tracker module made from nothing but
// code: synthesized instruments and a tune arranged in patterns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/s3m/s3m.h"

namespace song {

// Six ticks a row, four rows a beat, 64 rows (four bars) a pattern. The home
// tempo is 140 BPM, the tempo from the 3D part on; the pictures before it play
// a little slower (tools/music/tune.cpp).
constexpr uint8_t tempo = 140;
constexpr uint8_t speed = 6;

// Where a section of the tune begins: its first order, and the show time (ms on
// the default PC's virtual clock) of the segment it is fitted to. The last cue is
// the last chord, on the end of the credits scroll.
struct Cue {
    const char* segment;
    int show_ms;
    int order;
};
std::vector<Cue> cues();

// When the show stops the music, in ms of show time: the last chord has died
// away by then.
int music_stop_ms();

// The whole module. False, with `problem`, when a part of the tune is malformed.
bool make_song(s3m::Module* module, std::string* problem);

// The module as S3M bytes; empty when it cannot be made.
std::vector<uint8_t> demo_s3m();

}  // namespace song
