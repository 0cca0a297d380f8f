// platform/host/sdl_audio.h: the window's sound, an SDL2 audio device pulled in
// real time on SDL's audio thread.
#pragma once
#include "platform/audio_pcm.h"

namespace platform {

extern const audio::RealTimeOutput sdl_audio;

}  // namespace platform
