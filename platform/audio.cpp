// The sound output: the open source pulled for exactly the show time that passes
// on the virtual clock, or by the real-time output a host installed.
#include "platform/audio.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/audio_pcm.h"
#include "platform/machine.h"

namespace audio {

namespace {

// Connects one sound source to one of two outputs. With a real-time output installed, open starts
// it and it fetches samples through pull; otherwise the machine's clock drives virtual_pull, which
// passes them to an optional sink. Both paths share the source, its user pointer and the mute
// flag. Samples are interleaved 16-bit pairs, two per frame.
constexpr const char* headless_name = "no sound (headless)";

Source source = nullptr;
void* source_user = nullptr;
bool muted = false;
const RealTimeOutput* real_time = nullptr;
bool real_time_open = false;
bool virtual_started = false;
PcmSink pcm_sink = nullptr;
std::string virtual_name = headless_name;

// Works in blocks of at most 1024 frames: 2500 frames go out as 1024, 1024 and 452. With no source
// the sink still receives silence, so its stream keeps pace with the clock.
void virtual_pull(int64_t frames) {
    std::array<int16_t, 2 * 1024> buffer;
    while (frames > 0) {
        int n = static_cast<int>(std::min<int64_t>(frames, 1024));
        frames -= n;
        if (source) source(source_user, buffer.data(), n);
        // Muting clears the samples after the source has run, so the source keeps advancing and
        // unmuting resumes at the current place.
        if (!source || muted) std::memset(buffer.data(), 0, sizeof(int16_t) * 2 * n);
        if (pcm_sink) pcm_sink(buffer.data(), n);
    }
}

}  // namespace

void start_virtual(PcmSink sink, const std::string& name) {
    pcm_sink = sink;
    virtual_name = name;
    virtual_started = true;
    platform::machine::set_audio_pull(virtual_pull);
}

void use_real_time_output(const RealTimeOutput* output) { real_time = output; }

// Calls the source without a null check, so it may run only while one is open.
void pull(int16_t* samples, int frames) {
    source(source_user, samples, frames);
    if (muted) std::memset(samples, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
}

void set_muted(bool on) { muted = on; }

bool probe(Output* out, std::string* problem) {
    if (real_time) return real_time->probe(out, problem);
    out->name = virtual_name;
    out->driver = "virtual";
    return true;
}

bool open(Source src, void* user, std::string* problem) {
    close();
    if (real_time) {
        // Set before the output opens, so that a pull made during opening already finds the
        // source.
        source = src;
        source_user = user;
        if (real_time->open(problem)) {
            real_time_open = true;
            return true;
        }
        source = nullptr;
        return false;
    }
    // The stretch of show time before the source opened is pulled as silence.
    if (!virtual_started) start_virtual(nullptr, headless_name);
    platform::machine::pull_audio_now();
    source = src;
    source_user = user;
    return true;
}

void close() {
    if (real_time_open) {
        // The output is closed before the source is cleared below, as pull relies on it.
        real_time->close();
        real_time_open = false;
    } else if (source) {
        platform::machine::pull_audio_now();  // the source's last stretch
    }
    source = nullptr;
    source_user = nullptr;
}

void lock() {
    if (real_time_open) real_time->lock();
}

void unlock() {
    if (real_time_open) real_time->unlock();
}

void reset() {
    // Must come first: close still needs the real_time pointer cleared next.
    close();
    real_time = nullptr;
    virtual_started = false;
    pcm_sink = nullptr;
    virtual_name = headless_name;
    muted = false;
}

}  // namespace audio
