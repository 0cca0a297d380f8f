// The window's choice of refresh at each vertical sync of displays at 60, 75,
// 120 and 144 Hz: the latest refresh due, every refresh seen where the display
// is faster than the show, and drops or repeats evenly spread.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/host/window_presenter.h"

namespace {

constexpr double refresh_ns = 1e9 / 70.086;

int64_t refresh_time(int64_t i) { return std::llround(static_cast<double>(i) * refresh_ns); }

// Two seconds of a display at `hz` whose syncs fall `phase_ns` after the
// show's first refresh: the refresh on the screen after each sync.
std::vector<int64_t> shown_at_syncs(double hz, double phase_ns) {
    platform::VsyncPresenter p;
    std::vector<int64_t> shown;
    int64_t next = 0;
    for (int k = 0; k < static_cast<int>(2 * hz); ++k) {
        const int64_t sync = std::llround(phase_ns + k * 1e9 / hz);
        // The show hands out refreshes as they start, and one a little ahead
        // of the sync, which must wait for the next one.
        for (; refresh_time(next) <= sync + 2'000'000; ++next) p.refresh(next, refresh_time(next));
        p.at_vsync(sync);
        shown.push_back(p.shown());
    }
    return shown;
}

TEST(VsyncPresenter, EachSyncShowsTheLatestRefreshDueByThen) {
    for (double hz : {60.0, 75.0, 120.0, 144.0}) {
        const double phase = 3.1e6;
        const std::vector<int64_t> shown = shown_at_syncs(hz, phase);
        for (size_t k = 0; k < shown.size(); ++k) {
            const double sync = phase + static_cast<double>(k) * 1e9 / hz;
            EXPECT_EQ(shown[k], static_cast<int64_t>(std::floor(sync / refresh_ns)))
                << hz << " Hz, sync " << k;
        }
    }
}

TEST(VsyncPresenter, At60HzOneRefreshInSevenIsDroppedEvenly) {
    const std::vector<int64_t> shown = shown_at_syncs(60, 1e6);
    int dropped = 0;
    int last_drop = -100;
    for (size_t k = 1; k < shown.size(); ++k) {
        const int64_t step = shown[k] - shown[k - 1];
        ASSERT_TRUE(step == 1 || step == 2) << "sync " << k << ": " << step;
        if (step == 2) {
            ++dropped;
            // Six or seven refreshes between drops, never a burst of them.
            if (last_drop >= 0) {
                EXPECT_GE(static_cast<int>(k) - last_drop, 5) << k;
                EXPECT_LE(static_cast<int>(k) - last_drop, 7) << k;
            }
            last_drop = static_cast<int>(k);
        }
    }
    // 70.086 refreshes on 60 syncs a second: 10 dropped a second.
    EXPECT_NEAR(dropped, 20, 1);
}

TEST(VsyncPresenter, FasterDisplaysShowEveryRefreshForAnEvenNumberOfSyncs) {
    for (double hz : {75.0, 120.0, 144.0}) {
        const std::vector<int64_t> shown = shown_at_syncs(hz, 5e6);
        const double per_refresh = hz / 70.086;
        int run = 1;
        for (size_t k = 1; k < shown.size(); ++k) {
            const int64_t step = shown[k] - shown[k - 1];
            ASSERT_TRUE(step == 0 || step == 1) << hz << " Hz, sync " << k;
            if (step == 0) {
                ++run;
                continue;
            }
            // Each refresh stays for the whole syncs around its share, no more.
            if (shown[k - 1] > shown[0]) {
                EXPECT_GE(run, static_cast<int>(std::floor(per_refresh))) << hz << " Hz";
                EXPECT_LE(run, static_cast<int>(std::ceil(per_refresh))) << hz << " Hz";
            }
            run = 1;
        }
    }
}

TEST(VsyncPresenter, NothingIsPresentedAgainOrBeforeTheFirstRefresh) {
    platform::VsyncPresenter p;
    EXPECT_EQ(p.at_vsync(1'000'000), -1);
    p.refresh(0, 0);
    p.refresh(1, refresh_time(1));
    EXPECT_EQ(p.at_vsync(refresh_time(1) - 1), 0);
    EXPECT_EQ(p.at_vsync(refresh_time(1) - 1), -1);  // on the screen already
    EXPECT_EQ(p.at_vsync(refresh_time(1)), 1);
    EXPECT_EQ(p.shown(), 1);
}

}  // namespace
