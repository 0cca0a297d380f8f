// The event trace: whole lines, written in blocks; a trace that cannot be
// written on (a full disk) ends at its last whole line and says that it was cut.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/output_status.h"
#include "platform/system.h"
#include "platform/trace.h"
#include "platform/trace_file.h"

namespace platform {

namespace {

// Written in blocks of about this size (stdio's buffer would cut lines anywhere).
// In the web page the trace is a file in memory that the page reads at any
// moment, so every line goes out at once.
#ifdef __EMSCRIPTEN__
constexpr size_t block = 1;
#else
constexpr size_t block = 1 << 14;
#endif

int trace_fd = -1;
std::string trace_path;
std::string pending;  // whole lines not yet written
off_t written = 0;    // the length of the file's whole lines

// Writes what is pending; on failure cuts the file back to its last whole line,
// adds a line that says so where there is room for it, and stops the trace.
void flush_pending() {
    if (trace_fd < 0 || pending.empty()) return;
    size_t done = 0;
    int error = 0;
    while (done < pending.size()) {
        ssize_t n = ::write(trace_fd, pending.data() + done, pending.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!error) {
        written += static_cast<off_t>(done);
        pending.clear();
        return;
    }
    // Only whole lines stay: of this block, what went out up to its last line
    // break is kept, the rest taken back.
    const size_t kept = pending.rfind('\n', done == 0 ? 0 : done - 1);
    if (done > 0 && kept != std::string::npos) written += static_cast<off_t>(kept + 1);
    const long long at = static_cast<long long>(machine::now() / ns_per_ms);
    bool said = ::ftruncate(trace_fd, written) == 0;
    if (said) {
        char line[160];
        int n = std::snprintf(line, sizeof line, "%lld trace cut: %s\n", at, std::strerror(error));
        said = ::pwrite(trace_fd, line, static_cast<size_t>(n), written) == n;
        // Part of that line would be a cut line again.
        if (!said) (void)::ftruncate(trace_fd, written);
    }
    std::fprintf(stderr, "%s: the trace %s is cut at %lld ms (%s)%s\n", platform::program(),
                 trace_path.c_str(), at, std::strerror(error),
                 said ? ", as its last line says" : "");
    ::close(trace_fd);
    trace_fd = -1;
    pending.clear();
    note_output_failed();
}

}  // namespace

bool trace_enabled() { return trace_fd >= 0; }

void trace_event(const char* format, ...) {
    if (trace_fd < 0) return;
    char text[512];
    int n = std::snprintf(text, sizeof text, "%lld ",
                          static_cast<long long>(machine::now() / ns_per_ms));
    va_list args;
    va_start(args, format);
    int m = std::vsnprintf(text + n, sizeof text - static_cast<size_t>(n), format, args);
    va_end(args);
    if (m < 0) return;
    if (static_cast<size_t>(n + m) < sizeof text) {
        pending.append(text, static_cast<size_t>(n + m));
    } else {
        // A line longer than the buffer on the stack (a long file name).
        std::string line(static_cast<size_t>(n + m) + 1, '\0');
        std::memcpy(line.data(), text, static_cast<size_t>(n));
        va_start(args, format);
        std::vsnprintf(line.data() + n, line.size() - static_cast<size_t>(n), format, args);
        va_end(args);
        line.pop_back();
        pending += line;
    }
    pending += '\n';
    if (pending.size() >= block) flush_pending();
}

bool trace_open(const std::string& path, std::string* problem) {
    trace_close();
    trace_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (trace_fd < 0) {
        *problem = "cannot write the trace to " + path + ": " + std::strerror(errno);
        return false;
    }
    trace_path = path;
    pending.clear();
    pending.reserve(block + 1024);
    written = 0;
    return true;
}

void trace_close() {
    if (trace_fd < 0) return;
    flush_pending();
    if (trace_fd < 0) return;
    if (::close(trace_fd) != 0) {
        std::fprintf(stderr, "%s: the trace %s may be cut: %s\n", platform::program(),
                     trace_path.c_str(), std::strerror(errno));
        note_output_failed();
    }
    trace_fd = -1;
}

}  // namespace platform
