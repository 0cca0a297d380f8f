// tools/scenetool/commands.h: the commands of scenetool.
#pragma once

#include <cstdint>

namespace scenetool {

// The options of the command line, set before a command runs.
struct Options {
    bool strict = false;     // the engine's own rules only (no opt_compat)
    bool has_frame = false;  // evaluate the scene at `frame` before printing
    float frame = 0;
};
extern Options options;

// A usage error of `command`: says `what` (with `value` quoted after it, when
// given) and where help is, on standard error; returns exit status 2.
int usage_error(const char* command, const char* what, const char* value = nullptr);

// The engine's options with the compatibility option unless --strict was given.
int32_t with_compat(int32_t engine_options);

// Each takes the command's arguments (already counted) and returns the exit
// status: 0 on success, 1 on failure, with the reason on standard error.
int run_dump(char** args);                   // FILE
int run_convert(int num_args, char** args);  // IN OUT [glTF options]; 2 for a usage error
int run_info(char** args);                   // FILE
int run_render(int num_args, char** args);   // FILE [options] -o OUT; 2 for a usage error
int run_play(int num_args, char** args);     // FILE [options]; 2 for a usage error

}  // namespace scenetool
