// tools/scenetool/progress.h: the progress line of long work, on standard
// error.
//
// Shown only when standard error is a terminal and not asked to be quiet, and
// only once the work has taken a second, so that short runs and logs stay as
// they were: "scenetool: 120 of 400 frames, 35.2 a second, 8 s left".
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace scenetool {

class Progress {
public:
    Progress(std::string unit, int64_t total, bool quiet);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // One more done; redraws the line at most a few times a second. Safe from
    // several threads.
    void advance();
    // `done` of the total done, for work counted otherwise than one by one.
    void update(int64_t done);
    // Ends the line, so that what follows on standard error starts a line of
    // its own.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    void maybe_draw();  // with mutex_ held
    void draw(Clock::time_point now);

    std::string unit_;
    int64_t total_, done_ = 0;
    bool enabled_, shown_ = false;
    Clock::time_point start_, last_drawn_;
    std::mutex mutex_;
};

}  // namespace scenetool
