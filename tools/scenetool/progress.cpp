// Draws the progress line of long work on a terminal.
#include "tools/scenetool/progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace scenetool {

namespace {

// Keeps a count of finished work and redraws one terminal line from it. advance and update change
// the count under the mutex and pass to maybe_draw, which decides by the clock whether draw
// prints. finish, which the destructor also calls, ends the line and switches drawing off for
// good.
constexpr auto first_after = std::chrono::seconds(1);
constexpr auto redraw_every = std::chrono::milliseconds(200);

}  // namespace

Progress::Progress(std::string unit, int64_t total, bool quiet)
    : unit_(std::move(unit)),
      total_(total),
      enabled_(!quiet && isatty(STDERR_FILENO)),
      start_(Clock::now()),
      last_drawn_(start_) {}

Progress::~Progress() { finish(); }

void Progress::advance() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    maybe_draw();
}

void Progress::update(int64_t done) {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = done;
    maybe_draw();
}

void Progress::maybe_draw() {
    if (!enabled_) return;
    const auto now = Clock::now();
    if (now - start_ < first_after) return;
    // A count that has reached the total skips the wait, so the final state shows even right after
    // another redraw.
    if (shown_ && now - last_drawn_ < redraw_every && done_ < total_) return;
    draw(now);
}

void Progress::draw(Clock::time_point now) {
    last_drawn_ = now;
    shown_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? double(done_) / seconds : 0;
    char left[32] = "";
    // With 50 of 200 done after 5 s the rate is 10 a second, so 150 / 10 gives 15 s left.
    if (rate > 0 && done_ < total_)
        std::snprintf(left, sizeof left, ", %.0f s left", std::ceil(double(total_ - done_) / rate));
    // The line is cleared to its end: a shorter one leaves nothing of the last.
    std::fprintf(stderr, "\rscenetool: %lld of %lld %s, %.1f a second%s\033[K",
                 static_cast<long long>(done_), static_cast<long long>(total_), unit_.c_str(), rate,
                 left);
    std::fflush(stderr);
}

void Progress::finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing shown_ below keeps a second call from printing another newline.
    if (shown_) std::fputc('\n', stderr);
    shown_ = false;
    enabled_ = false;
}

}  // namespace scenetool
