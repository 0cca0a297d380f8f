// tools/scenetool/commands.h: the commands of scenetool.
#pragma once

namespace scenetool {

// The options of the command line, set before a command runs.
struct Options {
    bool strict = false;     // the engine's own rules only (no opt_compat)
    bool has_frame = false;  // evaluate the scene at `frame` before printing
    float frame = 0;
};
extern Options options;

// Each takes the command's arguments (already counted) and returns the exit
// status: 0 on success, 1 on failure, with the reason on standard error.
int run_dump(char** args);                   // FILE
int run_convert(int num_args, char** args);  // IN OUT [glTF options]; 2 for a usage error
int run_info(char** args);                   // FILE

}  // namespace scenetool
