// tests/e2e/demo_run.h: running the built show as a user would, and reading
// what it left behind.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/trace.h"

struct DemoRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error
};

// Runs the show with `args` in `cwd`. With `interrupt_after_ms` >= 0 it gets a
// SIGINT after that much wall time.
DemoRun run_demo(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                 int interrupt_after_ms = -1,
                 const std::filesystem::path& program = KELPO_DEMO_PATH);

// The build's data directory (beside the executable).
std::filesystem::path build_data_dir();

// Copies the show's data files (TEXTURE\, the module, the scene) from the build
// into `dir`, which then serves as the data directory when it is the current one.
void copy_show_data(const std::filesystem::path& dir);

// The index of the first event at or after `from` that equals `event` or starts
// with it and a space; the trace's size when there is none.
size_t find_event(const std::vector<TraceEvent>& trace, const std::string& event, size_t from = 0);

// Events equal to `event` (or starting with it and a space) in [from, to).
int count_events(const std::vector<TraceEvent>& trace, const std::string& event, size_t from,
                 size_t to);
