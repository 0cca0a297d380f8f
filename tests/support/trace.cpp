// Reading the platform's trace files, and recording the trace of the process
// under test.
#include "tests/support/trace.h"

#include <unistd.h>

#include <fstream>

#include "platform/trace_file.h"

namespace fs = std::filesystem;

std::vector<TraceEvent> read_trace(const fs::path& path) {
    std::vector<TraceEvent> trace;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        trace.push_back({std::stoll(line.substr(0, space)), line.substr(space + 1)});
    }
    return trace;
}

std::vector<std::string> trace_events(const fs::path& path) {
    std::vector<std::string> events;
    std::ifstream in(path);
    // A line without a space (there are none in a whole trace) is kept whole.
    for (std::string line; std::getline(in, line);)
        events.push_back(line.substr(line.find(' ') + 1));
    return events;
}

TraceCapture::TraceCapture() {
    static int serial = 0;
    path_ = fs::temp_directory_path() /
            ("kelpo-trace-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    opened_ = open_ = platform::trace_open(path_.string(), &problem_);
}

TraceCapture::~TraceCapture() {
    if (open_) platform::trace_close();
    std::error_code ec;
    fs::remove(path_, ec);
}

// Whatever trace is open is closed, also one the code under test opened in
// place of this one: its lines are in the file by then.
void TraceCapture::close() {
    platform::trace_close();
    open_ = false;
}

std::vector<std::string> TraceCapture::lines() {
    close();
    return trace_events(path_);
}

std::vector<std::string> TraceCapture::stamped_lines() {
    close();
    std::vector<std::string> lines;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
