// platform/audio.h: the sound output under the music kit.
//
// The music kit mixes; the platform pulls its samples: 16-bit signed stereo,
// interleaved, at `sample_rate`. In the window back end an SDL2 audio device pulls
// them in real time; under the virtual clock they are pulled in step with show
// time (discarded when headless, written into the recording when recording).
// --mute keeps pulling, so the module advances, but plays silence.
#pragma once
#include <cstdint>
#include <string>

namespace audio {

constexpr int sample_rate = 44100;

// Fills `frames` stereo frames (2 * frames samples). Called from the audio thread
// in the window back end: it must not block.
using Source = void (*)(void* user, int16_t* samples, int frames);

struct Output {
    std::string name;    // the output's name, e.g. "SDL2 audio (pulseaudio)"
    std::string driver;  // the driver or kind, e.g. "pulseaudio", "virtual"
    int port = 0;        // what the output reports; 0 where it has none
    int irq = 0;
    int dma = 0;
};

// Looks for a usable output for the current back end without opening it. False
// when there is none; `problem` then says why, in one line of our own.
bool probe(Output* out, std::string* problem);

// Opens the output and starts pulling from `source`. False (with `problem`) when
// it cannot be opened.
bool open(Source source, void* user, std::string* problem);

// Stops pulling and closes the output. Safe to call when nothing is open.
void close();

// Keeps the audio thread out of the source while the main thread changes the
// state it reads.
void lock();
void unlock();

}  // namespace audio
