// tests/platform/music_support.h: what the music tests share: tiny modules of each
// kind, events in order in a trace, standard input that is not a terminal, and a
// sound output that is not there.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/music/kit_state.h"
#include "tests/support/files.h"
#include "tests/support/trace.h"

// A one-pattern module with one short sample: the smallest files the XM and MOD
// loaders read.
std::vector<uint8_t> tiny_mod();
std::vector<uint8_t> tiny_xm();

// True when `events` holds `wanted` in this order (other events between them).
bool in_order(const std::vector<std::string>& events, const std::vector<std::string>& wanted);

// Standard input reads from a pipe holding `text` while the object lives.
class PipedStdin {
public:
    explicit PipedStdin(const std::string& text);
    ~PipedStdin();
    // What is still unread in the pipe.
    std::string unread();

private:
    int saved_ = -1;
    int read_end_ = -1;
};

// The kit's "sound output" device finds no output while the object lives.
class NoSoundOutput {
public:
    NoSoundOutput();
    ~NoSoundOutput();

private:
    music_kit::internal::DeviceDriver saved_;
};
