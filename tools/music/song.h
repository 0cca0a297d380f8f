// tools/music/song.h: the show's music, a tracker module made from nothing but
// code: synthesized instruments and a tune arranged in patterns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/s3m/s3m.h"

namespace song {

// A steady 140 BPM: six ticks a row, four rows a beat, 64 rows (four bars) a pattern.
constexpr uint8_t tempo = 140;
constexpr uint8_t speed = 6;

// The whole module. False, with `problem`, when a part of the tune is malformed.
bool make_song(s3m::Module* module, std::string* problem);

// The module as S3M bytes; empty when it cannot be made.
std::vector<uint8_t> demo_s3m();

}  // namespace song
