// platform/music/kit_state.h: what the parts of the music kit share.
#pragma once
#include <xmp.h>

#include <cstdint>
#include <string>

#include "platform/audio.h"
#include "platform/music/music_kit.h"

namespace music_kit::internal {

// A driver of the device table.
struct DeviceDriver {
    const char* description;
    // Fills `record` when the device is there; otherwise says why not, in words
    // that finish "not present: ...".
    bool (*detect)(SoundDevice* record, std::string* why);
    bool mixes;  // the kit mixes into the platform's sound output
};

// The table itself, writable so that a test can stand in a driver of its own.
extern DeviceDriver drivers[device_count];

struct Configuration {
    int device = -1;                        // recorded by detection or the set-up
    int rate = audio::sample_rate;          // mixing rate: the output's own
    int interpolation = XMP_INTERP_SPLINE;  // libxmp's resampling
};

struct State {
    Configuration config;
    SoundDevice record;
    bool initialised = false;
    bool output_open = false;
    int problem_code = ok;  // the failure `problem` belongs to
    std::string problem;
};

State& state();

// Notes what went wrong for error_exit's message and returns `code`.
int fail(int code, std::string problem);

// The audio source: the playing module's next frames, or silence.
void mix(void* user, int16_t* samples, int frames);

// Stops and frees every loaded module.
void release_modules();

}  // namespace music_kit::internal
