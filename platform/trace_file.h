// platform/trace_file.h: opening and closing the trace, inside the platform layer.
#pragma once
#include <string>

namespace platform {

// Starts writing the trace to `path` (replacing a trace already open). False
// with `problem` when the file cannot be created.
bool trace_open(const std::string& path, std::string* problem);

// Writes what is buffered and closes the file.
void trace_close();

}  // namespace platform
