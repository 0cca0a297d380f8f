// platform/audio_pcm.h: the sound output's side that the hosts see, inside the
// platform layer.
//
// Under the virtual clock the platform pulls the source itself, in step with
// show time, and hands the samples to a sink (the recording's file, or nowhere).
// A host that plays in real time (the window) installs a real-time output
// instead, whose own thread calls pull.
#pragma once
#include <cstdint>
#include <string>

#include "platform/audio.h"

namespace audio {

// Receives the samples of every stretch of show time, in order, silence where
// no source was open (the recording writes them into its file).
using PcmSink = void (*)(const int16_t* samples, int frames);

// Starts the virtual output: from now on the machine pulls the source (when one is
// open) for every stretch of show time and hands the samples to `sink` (null:
// they are discarded). probe reports the output as `name`.
void start_virtual(PcmSink sink, const std::string& name);

// A sound output that plays in real time and pulls on a thread of its own.
struct RealTimeOutput {
    // As audio::probe and audio::open; open starts the thread pulling.
    bool (*probe)(Output* out, std::string* problem);
    bool (*open)(std::string* problem);
    void (*close)();
    void (*lock)();
    void (*unlock)();
};

// From now on the sound goes to `output` (not null; it lives for the program).
void use_real_time_output(const RealTimeOutput* output);

// What a real-time output's thread calls for `frames` stereo frames: the open
// source's samples, or silence when muted.
void pull(int16_t* samples, int frames);

// --mute: the source is still pulled, so the module advances, but silence is
// played.
void set_muted(bool muted);

// The output closed, virtual, unmuted; for tests.
void reset();

}  // namespace audio
