// tools/scenetool/commands.h: the commands of scenetool.
#pragma once

namespace scenetool {

// Each takes the command's arguments (already counted) and returns the exit
// status: 0 on success, 1 on failure, with the reason on standard error.
int run_dump(char** args);     // FILE
int run_convert(char** args);  // IN OUT
int run_info(char** args);     // FILE

}  // namespace scenetool
