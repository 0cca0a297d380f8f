// platform/host/hosts.h: the seam between the stand-in PC and the hosts it runs
// on, inside the platform layer.
//
// A host brings the PC's display, sound and keys to the user: a window, a video
// recording, or nothing at all (headless). It works only through the platform's
// own interfaces: the machine's refresh sinks, event pump and clock
// (platform/machine.h), the keyboard (keyboard::receive in
// platform/keyboard_controller.h) and the sound output (platform/audio_pcm.h).
// Each host is one file of platform/host/ that defines its Host; hosts.cpp lists
// them and is the one place that chooses the host for the options.
#pragma once
#include <string>

#include "platform/options.h"

namespace platform {

struct Host {
    // The command line's choice that selects this host.
    Backend backend;
    // Starts the host. False with `problem` (one line of our own) when it
    // cannot; the program then ends with `failure_status`.
    bool (*start)(const Options& options, std::string* problem);
    int failure_status;
    // Finishes the host's output and closes it, once the last refreshes and
    // sound have gone out and the sound output is closed. False when the output
    // failed (the program then ends with a failure).
    bool (*stop)();
};

// Starts the host the options choose. False with `problem` and the exit status
// to end with when it cannot.
bool start_host(const Options& options, std::string* problem, int* failure_status);

// Stops the host that was started, if any (see Host::stop).
bool stop_host();

}  // namespace platform
