// tools/s3m/s3m.h: writing tracker modules in the S3M format.
//
// A Module is the plain content of an S3M file: header values, channels with their
// pan, the order list, 16-bit mono samples and 64-row patterns. s3m_write lays it
// out as the players expect it (parapointers on 16-byte boundaries, the packed
// pattern format, a pan table for every used channel).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace s3m {

constexpr int rows_per_pattern = 64;
constexpr int max_channels = 16;  // PCM channels a player mixes for an S3M
constexpr int max_samples = 99;
constexpr int max_patterns = 100;
constexpr size_t max_sample_frames = 64000;
constexpr size_t max_name = 25;             // longest name every reader keeps whole
constexpr size_t max_file_bytes = 0xFFFF0;  // 16-bit parapointers reach this far

constexpr uint8_t no_note = 255;
constexpr uint8_t note_cut = 254;  // "^^": silences the channel
constexpr uint8_t no_volume = 255;
constexpr uint8_t order_end = 255;

// Note byte of `octave` 0-7 and `semitone` 0-11 (C = 0); C-4 is 0x40.
constexpr uint8_t note(int octave, int semitone) {
    return static_cast<uint8_t>(octave << 4 | semitone);
}

// Effect command number of the letter: 'A' is 1.
constexpr uint8_t command(char letter) { return static_cast<uint8_t>(letter - 'A' + 1); }

struct Cell {
    uint8_t note = no_note;
    uint8_t instrument = 0;      // 1-based sample number, 0 = none
    uint8_t volume = no_volume;  // 0-64
    uint8_t command = 0;         // 0 = none
    uint8_t info = 0;

    bool empty() const {
        return note == no_note && instrument == 0 && volume == no_volume && command == 0;
    }
};

using Row = std::array<Cell, max_channels>;
using Pattern = std::array<Row, rows_per_pattern>;

struct Sample {
    std::string name;
    std::vector<int16_t> frames;  // mono
    uint32_t c2spd = 8363;        // playback rate of note C-4, below 65536
    uint8_t volume = 64;          // default volume 0-64
    uint32_t loop_begin = 0;      // the loop is on when loop_end > loop_begin
    uint32_t loop_end = 0;        // one past the last looped frame
};

struct Module {
    std::string name;
    uint8_t speed = 6;                 // ticks per row
    uint8_t tempo = 125;               // BPM
    uint8_t global_volume = 64;        // 0-64
    uint8_t mix_volume = 48;           // 16-127
    std::vector<uint8_t> channel_pan;  // one per channel, 0 (left) to 15 (right)
    std::vector<uint8_t> orders;       // pattern numbers; order_end is added
    std::vector<Sample> samples;
    std::vector<Pattern> patterns;
};

// Lays `module` out as an S3M file into `bytes`. False when the module cannot be
// written as one (too many channels, samples or patterns, a sample too long or with
// a bad loop, an order naming no pattern, a cell in an unused channel, a file past
// the reach of its parapointers); `problem` then says what.
bool s3m_write(const Module& module, std::vector<uint8_t>* bytes, std::string* problem);

}  // namespace s3m
