// Writes the trace: one line per event, stamped with show time in milliseconds.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/trace.h"
#include "platform/trace_file.h"

namespace platform {

namespace {
std::FILE* trace_file = nullptr;
}

bool trace_enabled() { return trace_file != nullptr; }

void trace_event(const char* format, ...) {
    if (!trace_file) return;
    std::fprintf(trace_file, "%lld ", static_cast<long long>(machine::now() / ns_per_ms));
    va_list args;
    va_start(args, format);
    std::vfprintf(trace_file, format, args);
    va_end(args);
    std::fputc('\n', trace_file);
}

bool trace_open(const std::string& path, std::string* problem) {
    trace_close();
    trace_file = std::fopen(path.c_str(), "we");
    if (!trace_file) {
        *problem = "cannot write the trace to " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void trace_close() {
    if (!trace_file) return;
    std::fclose(trace_file);
    trace_file = nullptr;
}

}  // namespace platform
