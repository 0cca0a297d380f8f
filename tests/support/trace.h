// tests/support/trace.h: the platform's trace as the tests see it: a file of
// "<ms> <event>" lines read back, or the trace of this process recorded.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TraceEvent {
    int64_t ms;
    std::string event;  // the event and its arguments: "open TEXTURE\O-KELP.GIF ok"
};

// The events of a trace file with their time stamps; lines without one are
// passed over.
std::vector<TraceEvent> read_trace(const std::filesystem::path& path);

// The lines of a trace file without their time stamps.
std::vector<std::string> trace_events(const std::filesystem::path& path);

// Records the platform's trace of this process from construction to lines(),
// into a file of its own that goes with the object.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    // Whether the trace could be opened, and why not.
    bool opened() const { return opened_; }
    const std::string& problem() const { return problem_; }
    // The events so far without their time stamps; the trace is closed by the
    // first call, so later calls see the same events.
    std::vector<std::string> lines();
    // The same with their time stamps: "14 retrace".
    std::vector<std::string> stamped_lines();

private:
    void close();

    std::filesystem::path path_;
    std::string problem_;
    bool opened_ = false;
    bool open_ = false;
};
