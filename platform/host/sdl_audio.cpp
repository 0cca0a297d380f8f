// The window's sound: an SDL2 audio device, pulled on SDL's audio thread.
#include "platform/host/sdl_audio.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/quiet_stderr.h"

namespace platform {

namespace {

SDL_AudioDeviceID device = 0;

void callback(void*, Uint8* stream, int len) {
    audio::pull(reinterpret_cast<int16_t*>(stream), len / 4);
}

// SDL2 starts its dummy and disk drivers only when SDL_AUDIODRIVER names them:
// they make no sound, so they count as an output only when asked for.
bool silent_driver(const char* name) {
    return std::strcmp(name, "dummy") == 0 || std::strcmp(name, "disk") == 0;
}

bool start(std::string* problem) {
    QuietStderr quiet;
    if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    *problem = std::string("no sound output (") + SDL_GetError() + ")";
    return false;
}

bool probe(audio::Output* out, std::string* problem) {
    if (!start(problem)) return false;
    const char* driver = SDL_GetCurrentAudioDriver();
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    if (!driver || (silent_driver(driver) && !(asked && *asked))) {
        *problem = "no sound output (no sound driver works on this machine)";
        return false;
    }
    int devices;
    {
        QuietStderr quiet;
        devices = SDL_GetNumAudioDevices(0);
    }
    // -1: the driver cannot list its devices, which says nothing about them.
    if (devices == 0) {
        *problem = std::string("no sound output (no ") + driver + " device)";
        return false;
    }
    out->name = std::string("SDL2 audio (") + driver + ")";
    out->driver = driver;
    return true;
}

bool open(std::string* problem) {
    if (!start(problem)) return false;
    SDL_AudioSpec want{};
    want.freq = audio::sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = callback;
    SDL_AudioSpec have{};
    {
        QuietStderr quiet;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device == 0) {
        *problem = std::string("cannot open the sound output (") + SDL_GetError() + ")";
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void close() {
    QuietStderr quiet;
    SDL_CloseAudioDevice(device);
    device = 0;
}

void lock() { SDL_LockAudioDevice(device); }

void unlock() { SDL_UnlockAudioDevice(device); }

}  // namespace

const audio::RealTimeOutput sdl_audio{probe, open, close, lock, unlock};

}  // namespace platform
