// The show's 3D part seen from outside: the three passes of a headless run of
// the built program, their frames, camera cuts, flashes and delays in the trace,
// and the pictures they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "demo_run.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

constexpr double refresh_hz = 70.086;

// The stretch of each pass in the trace: from its marker to the next pass (or,
// after the last, to the picture shown after the 3D part).
struct Pass {
    size_t begin = 0, end = 0;
};

// One headless run with its trace and the PNG files of the refreshes from the
// first flash to shortly into the third pass, shared by the tests.
class ScenePart : public ::testing::Test {
protected:
    static inline std::unique_ptr<TempDir> dir;
    static inline DemoRun run;
    static inline std::vector<TraceEvent> trace;
    static inline Pass passes[3];
    static inline int64_t frames_from_ms = 0, frames_to_ms = 0;

    static void SetUpTestSuite() {
        dir = std::make_unique<TempDir>("scene-part");
        const fs::path trace_file = dir->path() / "trace.txt";
        run = run_demo({"--headless", "--trace", trace_file.string()}, build_data_dir());
        trace = read_trace(trace_file);
        const char* markers[] = {"scene_pass 0 0 100", "scene_pass 1 100 30", "scene_pass 2 30 90"};
        for (int p = 0; p < 3; ++p) passes[p].begin = find_event(trace, markers[p]);
        passes[0].end = passes[1].begin;
        passes[1].end = passes[2].begin;
        passes[2].end = find_event(trace, "open TEXTURE\\A.GIF", passes[2].begin);
        if (passes[2].end == trace.size()) return;

        // The run is the same every time on the virtual clock: a second one writes
        // the refreshes from the first flash to the first seconds of the third
        // pass, where Escape ends it.
        frames_from_ms = trace[find_event(trace, "flash", passes[0].begin)].ms;
        frames_to_ms = trace[passes[2].begin].ms + 2500;
        run_demo({"--headless", "--frames", (dir->path() / "frames").string(), "--frames-from",
                  std::to_string(frames_from_ms), "--frames-to", std::to_string(frames_to_ms),
                  "--keys", std::to_string(frames_to_ms) + ":esc"},
                 build_data_dir());
    }
    static void TearDownTestSuite() { dir.reset(); }

    void SetUp() override {
        ASSERT_EQ(run.status, 0) << run.err;
        for (const Pass& p : passes) ASSERT_LT(p.begin, trace.size());
        ASSERT_LT(passes[2].end, trace.size());
    }

    // What happens in a pass, in order: the cuts ("camera ...") and flashes, each
    // with the number of frames shown in the pass before it.
    static std::vector<std::pair<std::string, int>> happenings(const Pass& pass) {
        std::vector<std::pair<std::string, int>> seen;
        int shown = 0;
        for (size_t i = pass.begin; i < pass.end; ++i) {
            const std::string& e = trace[i].event;
            if (e == "show") ++shown;
            if (e == "flash" || e.rfind("camera ", 0) == 0) seen.push_back({e, shown});
        }
        return seen;
    }

    // The refresh shown at show time `ms`, as RGB bytes; empty when it was not
    // written.
    static std::vector<uint8_t> refresh_at(int64_t ms) {
        const auto index = static_cast<long long>(std::ceil(ms * refresh_hz / 1000.0));
        char name[32];
        std::snprintf(name, sizeof name, "%06lld.png", index);
        int w = 0, h = 0, n = 0;
        uint8_t* pixels =
            stbi_load((dir->path() / "frames" / name).string().c_str(), &w, &h, &n, 3);
        if (pixels == nullptr) return {};
        std::vector<uint8_t> rgb(pixels, pixels + size_t(w) * h * 3);
        stbi_image_free(pixels);
        return w == 320 && h == 200 ? rgb : std::vector<uint8_t>{};
    }
};

TEST_F(ScenePart, PassesDrawTheirFrames) {
    // The two flashes of the first passes show two pictures of their own.
    EXPECT_EQ(count_events(trace, "show", passes[0].begin, passes[0].end), 100 + 2);
    EXPECT_EQ(count_events(trace, "show", passes[1].begin, passes[1].end), 70 + 2);
    EXPECT_EQ(count_events(trace, "show", passes[2].begin, passes[2].end), 60);
    for (const Pass& p : passes) EXPECT_EQ(trace[p.begin + 1].event, "open TEXTURE\\T-BK.GIF ok");
}

TEST_F(ScenePart, CamerasCutAtTheirFramesAndTheFlashComesTwice) {
    using Seen = std::vector<std::pair<std::string, int>>;
    // Forwards: frames 0, 26, 46, 65, then the flash before frame 67, then 76.
    EXPECT_EQ(happenings(passes[0]), (Seen{{"camera Camera02", 0},
                                           {"camera Camera01", 26},
                                           {"camera Camera02", 46},
                                           {"camera Camera03", 65},
                                           {"flash", 67},
                                           {"camera Camera04", 76 + 2}}));
    // Backwards from 100: frames 100, 76, the flash before 67, then 65 and 46.
    EXPECT_EQ(happenings(passes[1]), (Seen{{"camera Camera04", 0},
                                           {"camera Camera04", 100 - 76},
                                           {"flash", 100 - 67},
                                           {"camera Camera03", 100 - 65 + 2},
                                           {"camera Camera02", 100 - 46 + 2}}));
    EXPECT_EQ(happenings(passes[2]), (Seen{{"camera Camera03", 0}}));
}

TEST_F(ScenePart, TheFlashHoldsItsPictureTwoSecondsThenBringsTheTexturesBack) {
    for (int p = 0; p < 2; ++p) {
        const size_t flash = find_event(trace, "flash", passes[p].begin);
        std::vector<std::string> steps;
        for (size_t i = flash + 1; i < passes[p].end && steps.size() < 5; ++i) {
            const std::string& e = trace[i].event;
            if (e == "show" || e.rfind("open ", 0) == 0 || e.rfind("delay ", 0) == 0)
                steps.push_back(e);
        }
        EXPECT_EQ(steps, (std::vector<std::string>{"open TEXTURE\\A.GIF ok", "show", "delay 2000",
                                                   "show", "open TEXTURE\\T-JANT.GIF ok"}))
            << "pass " << p;
    }
}

TEST_F(ScenePart, OnlyTheSlowPassWaitsAfterEachFrame) {
    EXPECT_EQ(count_events(trace, "delay 200", passes[2].begin, passes[2].end), 60);
    int delays = 0;
    for (size_t i = passes[2].begin; i < passes[2].end; ++i) {
        if (trace[i].event != "show") continue;
        ASSERT_LT(i + 1, trace.size());
        EXPECT_EQ(trace[i + 1].event, "delay 200") << i;
        ++delays;
    }
    EXPECT_EQ(delays, 60);
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(count_events(trace, "delay", passes[p].begin, passes[p].end), 1) << "pass " << p;
}

TEST_F(ScenePart, TheTunnelFollowsThePictureAfterThePasses) {
    const size_t picture = passes[2].end;
    const size_t held = find_event(trace, "show", picture);
    EXPECT_EQ(trace[held + 1].event, "delay 1000");
    EXPECT_LT(find_event(trace, "open TEXTURE\\TON2.gif", held), trace.size());
}

TEST_F(ScenePart, FramesShowTheAnimatedSceneOverItsBackground) {
    // Pass 2's frames stay 200 ms on the screen: one refresh from the middle of
    // each of its first frames.
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = passes[2].begin; i < passes[2].end && frames.size() < 8; ++i)
        if (trace[i].event == "show") frames.push_back(refresh_at(trace[i].ms + 100));
    ASSERT_EQ(frames.size(), 8u);
    for (const auto& f : frames) ASSERT_FALSE(f.empty());
    const auto pixel = [](const std::vector<uint8_t>& f, int x, int y) {
        const size_t i = (size_t(y) * 320 + x) * 3;
        return std::vector<uint8_t>(f.begin() + i, f.begin() + i + 3);
    };
    int changed = 0;
    for (size_t k = 1; k < frames.size(); ++k) {
        changed += frames[k] != frames[k - 1];
        // The fillers never write the last column or row: there the background
        // picture shows in every frame.
        for (int y = 0; y < 200; ++y) ASSERT_EQ(pixel(frames[k], 319, y), pixel(frames[0], 319, y));
        for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(frames[k], x, 199), pixel(frames[0], x, 199));
    }
    EXPECT_EQ(changed, int(frames.size()) - 1);  // the truck moves from frame to frame
}

TEST_F(ScenePart, BothFlashesShowTheSamePictureAndThenBlack) {
    std::vector<uint8_t> pictures[2];
    for (int p = 0; p < 2; ++p) {
        const size_t flash = find_event(trace, "flash", passes[p].begin);
        const size_t held = find_event(trace, "delay 2000", flash);
        pictures[p] = refresh_at(trace[held].ms + 1000);
        ASSERT_FALSE(pictures[p].empty()) << "pass " << p;
        const size_t black = find_event(trace, "show", held);
        const std::vector<uint8_t> after = refresh_at(trace[black].ms);
        ASSERT_FALSE(after.empty());
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](uint8_t c) { return c == 0; }))
            << "pass " << p;
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    const auto distinct = std::count_if(pictures[0].begin(), pictures[0].end(),
                                        [&](uint8_t c) { return c != pictures[0][0]; });
    EXPECT_GT(distinct, 1000);
}

TEST_F(ScenePart, EscapeDuringTheSlowPassEndsTheShow) {
    TempDir escape_dir("scene-escape");
    const fs::path trace_file = escape_dir.path() / "trace.txt";
    const int64_t press = trace[passes[2].begin].ms + 2000;
    const DemoRun escaped = run_demo(
        {"--headless", "--trace", trace_file.string(), "--keys", std::to_string(press) + ":esc"},
        build_data_dir());
    EXPECT_EQ(escaped.status, 0) << escaped.err;
    const std::vector<TraceEvent> e = read_trace(trace_file);
    const size_t pass = find_event(e, "scene_pass 2 30 90");
    ASSERT_LT(pass, e.size());
    const int shown = count_events(e, "show", pass, e.size());
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 60);
    EXPECT_EQ(find_event(e, "open TEXTURE\\TON2.gif", pass), e.size());
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.back().event, "exit 0");
    const std::string tail = "Cya!";
    ASSERT_GE(escaped.out.size(), tail.size());
    EXPECT_EQ(escaped.out.substr(escaped.out.size() - tail.size()), tail) << escaped.out;
}

}  // namespace
