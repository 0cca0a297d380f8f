// The sound output: an SDL2 audio device in the window back end, pulled on SDL's
// audio thread; on the virtual clock, samples pulled on the main thread for
// exactly the show time that passes.
#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/audio.h"
#include "platform/audio_pcm.h"
#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/quiet_stderr.h"

namespace audio {

namespace {

Source source = nullptr;
void* source_user = nullptr;
#ifndef __EMSCRIPTEN__
SDL_AudioDeviceID device = 0;
#else
int device = 0;
#endif
bool virtual_started = false;
PcmSink pcm_sink = nullptr;

bool muted() { return platform::options().mute; }

bool uses_sdl() { return platform::options().backend == platform::Backend::window; }

void virtual_pull(int64_t frames) {
    std::array<int16_t, 2 * 1024> buffer;
    while (frames > 0) {
        int n = static_cast<int>(std::min<int64_t>(frames, 1024));
        frames -= n;
        if (source) source(source_user, buffer.data(), n);
        if (!source || muted()) std::memset(buffer.data(), 0, sizeof(int16_t) * 2 * n);
        if (pcm_sink) pcm_sink(buffer.data(), n);
    }
}

#ifndef __EMSCRIPTEN__
void sdl_callback(void*, Uint8* stream, int len) {
    int frames = len / 4;
    source(source_user, reinterpret_cast<int16_t*>(stream), frames);
    if (muted()) std::memset(stream, 0, static_cast<size_t>(len));
}

// SDL2 starts its dummy and disk drivers only when SDL_AUDIODRIVER names them:
// they make no sound, so they count as an output only when asked for.
bool silent_driver(const char* name) {
    return std::strcmp(name, "dummy") == 0 || std::strcmp(name, "disk") == 0;
}

bool sdl_start(std::string* problem) {
    platform::QuietStderr quiet;
    if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    *problem = std::string("no sound output (") + SDL_GetError() + ")";
    return false;
}

bool sdl_probe(Output* out, std::string* problem) {
    if (!sdl_start(problem)) return false;
    const char* driver = SDL_GetCurrentAudioDriver();
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    if (!driver || (silent_driver(driver) && !(asked && *asked))) {
        *problem = "no sound output (no sound driver works on this machine)";
        return false;
    }
    int devices;
    {
        platform::QuietStderr quiet;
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

bool sdl_open(std::string* problem) {
    if (!sdl_start(problem)) return false;
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = sdl_callback;
    SDL_AudioSpec have{};
    {
        platform::QuietStderr quiet;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device == 0) {
        *problem = std::string("cannot open the sound output (") + SDL_GetError() + ")";
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

#endif

}  // namespace

void start_virtual(PcmSink sink) {
    pcm_sink = sink;
    virtual_started = true;
    platform::machine::set_audio_pull(virtual_pull);
}

bool probe(Output* out, std::string* problem) {
#ifdef __EMSCRIPTEN__
    out->name = "WebAudio";
    out->driver = "webaudio";
    return true;
#else
    if (uses_sdl()) return sdl_probe(out, problem);
#endif
    bool recording = platform::options().backend == platform::Backend::record;
    out->name = recording ? "the recording (" + platform::options().record_file + ")"
                          : std::string("no sound (headless)");
    out->driver = "virtual";
    return true;
}

bool open(Source src, void* user, std::string* problem) {
    close();
#ifndef __EMSCRIPTEN__
    if (uses_sdl()) {
        source = src;
        source_user = user;
        if (sdl_open(problem)) return true;
        source = nullptr;
        return false;
    }
#endif
    // The stretch of show time before the source opened is pulled as silence.
    if (!virtual_started) start_virtual(nullptr);
    platform::machine::pull_audio_now();
    source = src;
    source_user = user;
    return true;
}

void close() {
#ifndef __EMSCRIPTEN__
    if (device) {
        platform::QuietStderr quiet;
        SDL_CloseAudioDevice(device);
        device = 0;
    } else
#endif
        if (source) {
        platform::machine::pull_audio_now();  // the source's last stretch
    }
    source = nullptr;
    source_user = nullptr;
}

void lock() {
#ifndef __EMSCRIPTEN__
    if (device) SDL_LockAudioDevice(device);
#endif
}

void unlock() {
#ifndef __EMSCRIPTEN__
    if (device) SDL_UnlockAudioDevice(device);
#endif
}

void reset() {
    close();
    virtual_started = false;
    pcm_sink = nullptr;
}

}  // namespace audio
