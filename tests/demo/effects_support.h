// tests/demo/effects_support.h: what the effects' tests observe the stand-in PC
// through: the event trace, every display refresh, and a data directory of their
// own pictures.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/support/files.h"
#include "tests/support/trace.h"

// The platform as at program start, and the effects' own state back to zero.
void reset_show_state();

// Events equal to `event` or starting with `event` and a space.
int count_events(const std::vector<std::string>& events, const std::string& event);

// Calls `watch` with video memory at every display refresh while it lives.
class RefreshWatcher : public platform::machine::Sink {
public:
    explicit RefreshWatcher(std::function<void(const uint8_t*)> watch);
    ~RefreshWatcher() override;
    void refresh(int64_t index, int64_t time) override;
    // Lets the last frame copied reach the display.
    void finish();

private:
    std::function<void(const uint8_t*)> watch_;
};

// A temporary data directory (it holds demo.s3m) made the current directory while
// it lives, so that the show's file names resolve into it.
class DataDirectory {
public:
    DataDirectory();
    ~DataDirectory();
    // Writes a file under its DOS-style name, "TEXTURE\\X.GIF".
    void write(const std::string& dos_name, const std::vector<uint8_t>& bytes);

private:
    TempDir dir_{"effects-data"};
    std::filesystem::path previous_;
};

// A GIF of `rows` rows of 320 pixels, row y all of colour row_colour(y), with a
// 256-entry palette whose 8-bit components are 4 times (i & 63, (i + 21) & 63,
// (i + 42) & 63).
std::vector<uint8_t> striped_gif(int rows, const std::function<uint8_t(int)>& row_colour);
// The 6-bit DAC contents that palette gives entry i.
void striped_gif_dac(int i, uint8_t* r, uint8_t* g, uint8_t* b);
