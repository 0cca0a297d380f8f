// The period PC's pacing of the first two 3D passes, read from the traces of
// whole headless runs: how long the passes and their shots last under the
// default PC, and that "--pc fast" shows each frame for one refresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "demo_run.h"

namespace {

using Trace = std::vector<TraceEvent>;

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A priced frame's line: "pc 40.218 ms 3 refreshes: ..."; a load's is "pc load ...".
bool is_priced_frame(const std::string& e) {
    return starts_with(e, "pc ") && !starts_with(e, "pc load");
}

Trace traced_run(const std::vector<std::string>& extra) {
    TempDir dir("pacing");
    const auto trace = dir.path() / "trace";
    std::vector<std::string> args = {"--headless", "--trace", trace.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    DemoRun run = run_demo(args, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    return read_trace(trace);
}

// A stretch of one camera between two of the passes' happenings: a cut, a flash
// or the end of the pass. It lasts from the copy of its first frame to the copy
// of the next picture (the next shot's first frame, or the flash picture).
struct Shot {
    int pass;
    std::string camera;
    int frames = 0;
    int64_t ms = 0;
};

int64_t next_show(const Trace& t, size_t from) {
    const size_t i = find_event(t, "show", from);
    return i < t.size() ? t[i].ms : -1;
}

std::vector<Shot> shots_of_first_passes(const Trace& t) {
    std::vector<Shot> shots;
    const size_t end = find_event(t, "scene_pass 2");
    int pass = -1;
    bool open = false;
    int64_t start = 0;
    std::string camera;
    auto close = [&](int64_t at) {
        if (open) shots.back().ms = at - start;
        open = false;
    };
    for (size_t i = find_event(t, "scene_pass 0"); i <= end && i < t.size(); ++i) {
        const std::string& e = t[i].event;
        if (starts_with(e, "scene_pass")) {
            close(next_show(t, i + 1));
            pass = e[11] - '0';
        } else if (starts_with(e, "camera ")) {
            close(next_show(t, i));
            camera = e.substr(7);
            start = next_show(t, i);
            shots.push_back({pass, camera});
            open = true;
        } else if (e == "flash") {
            close(next_show(t, i));
            // The same camera goes on from the first frame drawn after the flash.
            size_t first = i;
            while (first < end && !is_priced_frame(t[first].event)) ++first;
            start = next_show(t, first);
            shots.push_back({pass, camera});
            open = true;
        } else if (is_priced_frame(e) && open) {
            ++shots.back().frames;
        }
    }
    return shots;
}

}  // namespace

TEST(PeriodPc, TheFirstPassesLastSecondsAndTheirShortShotsCanBeSeen) {
    const Trace t = traced_run({});
    const size_t first = find_event(t, "scene_pass 0"), slow = find_event(t, "scene_pass 2");
    ASSERT_LT(slow, t.size());
    const int64_t passes_ms = t[slow].ms - t[first].ms;
    EXPECT_GE(passes_ms, 6000);
    EXPECT_LE(passes_ms, 12000);

    // Every frame of both passes is priced: 100 forwards and 70 backwards.
    EXPECT_EQ(count_events(t, "pc", first, slow) - count_events(t, "pc load", first, slow),
              100 + 70);
    // No frame freezes the show: each is computed within 100 ms, seven refreshes,
    // the heaviest (the tyre smoke's burst) included.
    for (size_t i = first; i < slow; ++i)
        if (is_priced_frame(t[i].event)) {
            const std::string& e = t[i].event;
            const size_t ms = e.find(" ms ");
            ASSERT_NE(ms, std::string::npos) << e;
            EXPECT_LE(std::stoi(e.substr(ms + 4)), 7) << e;
        }
    const std::vector<Shot> shots = shots_of_first_passes(t);
    // Pass 0: 02, 01, 02, 03 | flash | 03, 04; pass 1: 04, 04 | flash | 04, 03, 02.
    ASSERT_EQ(shots.size(), 11u);
    int frames = 0;
    for (const Shot& s : shots) {
        frames += s.frames;
        // The two-frame shots by the flashes are heavy with smoke: seen for a
        // good part of a second, not glimpsed.
        if (s.frames < 10) {
            EXPECT_GE(s.ms, 140) << "pass " << s.pass << " " << s.camera << ": " << s.frames
                                 << " frames";
        }
    }
    EXPECT_EQ(frames, 170);
    // The short shots are the ones on either side of the flashes.
    EXPECT_EQ(shots[3].frames, 2);
    EXPECT_EQ(shots[8].frames, 2);
}

TEST(PeriodPc, FastShowsEachFrameForOneRefresh) {
    const Trace t = traced_run({"--pc", "fast"});
    const size_t first = find_event(t, "scene_pass 0"), slow = find_event(t, "scene_pass 2");
    ASSERT_LT(slow, t.size());
    EXPECT_EQ(count_events(t, "pc", 0, t.size()), 0);
    // Between two copies of frames there is one refresh (14.27 ms, the trace's
    // milliseconds rounded down). The flash is left out: its picture comes a
    // refresh after the last frame, the black screen two seconds later, off the
    // refresh grid, and the next frame at the following refresh.
    int frames = 0;
    int64_t last = -1;
    for (size_t i = first; i < slow; ++i) {
        const std::string& e = t[i].event;
        if (e == "flash") {
            i = find_event(t, "show", find_event(t, "delay 2000", i));
            last = -1;
            continue;
        }
        if (e != "show") continue;
        if (last >= 0) {
            ++frames;
            EXPECT_TRUE(t[i].ms - last == 14 || t[i].ms - last == 15) << t[i].ms;
        }
        last = t[i].ms;
    }
    EXPECT_GT(frames, 150);
}
