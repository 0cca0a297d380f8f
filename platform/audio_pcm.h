// platform/audio_pcm.h: where the virtual sound output's samples go, inside the
// platform layer.
#pragma once
#include <cstdint>

namespace audio {

// Receives the samples of every stretch of show time, in order, silence where
// no source was open (the recording writes them into its file).
using PcmSink = void (*)(const int16_t* samples, int frames);

// Starts the virtual output: from now on the machine pulls the source (when one is
// open) for every stretch of show time and hands the samples to `sink` (null:
// they are discarded).
void start_virtual(PcmSink sink);

// The output closed; for tests.
void reset();

}  // namespace audio
