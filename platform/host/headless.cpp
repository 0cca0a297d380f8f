// The headless host: the show runs on the virtual clock with nobody watching;
// its pictures can still go to PNG files (--frames) and its events to the trace.
#include "platform/audio_pcm.h"
#include "platform/host/hosts.h"

namespace platform {

namespace {

bool start(const Options&, std::string*) {
    audio::start_virtual(nullptr, "no sound (headless)");
    return true;
}

bool stop() { return true; }

}  // namespace

extern const Host headless_host{Backend::headless, start, 1, stop};

}  // namespace platform
