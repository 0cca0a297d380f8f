// tools/scenetool/commands.h: the commands of scenetool.
#pragma once

#include <cstdint>

#include "tools/scenetool/command_line.h"

namespace scenetool {

// What every command shares of its command line, set before it runs.
struct Options {
    bool strict = false;  // the engine's own rules only (no opt_compat)
};
extern Options options;

// The engine's options with the compatibility option unless --strict was given.
int32_t with_compat(int32_t engine_options);

// Each takes its command line, read and found free of unknown options, and
// returns the exit status: 0 on success, 1 on failure with the reason on
// standard error, 2 for a usage error.
int run_dump(const CommandLine& line);
int run_info(const CommandLine& line);
int run_convert(const CommandLine& line);
int run_render(const CommandLine& line);
int run_play(const CommandLine& line);

}  // namespace scenetool
