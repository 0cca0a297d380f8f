// The show's 3D part seen from outside: the three passes of headless runs of the
// built program, their frames, camera cuts, flashes and delays in the trace, the
// pictures they leave, and Escape during the slow pass.
//
// Each whole run takes seconds (more under the sanitizers), so one test makes
// two runs and checks everything on them: a full traced run, and a run that
// writes the refreshes from the first flash into the third pass, where Escape
// ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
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

using Trace = std::vector<TraceEvent>;
using Happenings = std::vector<std::pair<std::string, int>>;
using Rgb = std::vector<uint8_t>;

// The stretch of each pass in the trace: from its marker to the next pass (or,
// after the last, to the picture shown after the 3D part).
struct Pass {
    size_t begin = 0, end = 0;
};

struct Passes {
    Pass pass[3];
    bool found = false;
};

Passes find_passes(const Trace& t) {
    Passes p;
    const char* markers[] = {"scene_pass 0 0 100", "scene_pass 1 100 30", "scene_pass 2 30 90"};
    for (int k = 0; k < 3; ++k) p.pass[k].begin = find_event(t, markers[k]);
    p.pass[0].end = p.pass[1].begin;
    p.pass[1].end = p.pass[2].begin;
    p.pass[2].end = find_event(t, "open TEXTURE\\A.GIF", p.pass[2].begin);
    p.found = p.pass[2].end < t.size();
    return p;
}

// What happens in a pass, in order: the cuts ("camera ...") and flashes, each
// with the number of frames the pass has shown before it.
Happenings happenings(const Trace& t, const Pass& pass) {
    Happenings seen;
    int shown = 0;
    for (size_t i = pass.begin; i < pass.end; ++i) {
        const std::string& e = t[i].event;
        if (e == "show") ++shown;
        if (e == "flash" || e.rfind("camera ", 0) == 0) seen.push_back({e, shown});
    }
    return seen;
}

void expect_frames_per_pass(const Trace& t, const Passes& p) {
    // The two flashes of the first passes show two pictures of their own.
    EXPECT_EQ(count_events(t, "show", p.pass[0].begin, p.pass[0].end), 100 + 2);
    EXPECT_EQ(count_events(t, "show", p.pass[1].begin, p.pass[1].end), 70 + 2);
    EXPECT_EQ(count_events(t, "show", p.pass[2].begin, p.pass[2].end), 60);
    for (const Pass& pass : p.pass) EXPECT_EQ(t[pass.begin + 1].event, "open TEXTURE\\T-BK.GIF ok");
}

void expect_cuts(const Trace& t, const Passes& p) {
    // Forwards: frames 0, 26, 46, 65, then the flash before frame 67, then 76.
    EXPECT_EQ(happenings(t, p.pass[0]), (Happenings{{"camera Camera02", 0},
                                                    {"camera Camera01", 26},
                                                    {"camera Camera02", 46},
                                                    {"camera Camera03", 65},
                                                    {"flash", 67},
                                                    {"camera Camera04", 76 + 2}}));
    // Backwards from 100: frames 100, 76, the flash before 67, then 65 and 46.
    EXPECT_EQ(happenings(t, p.pass[1]), (Happenings{{"camera Camera04", 0},
                                                    {"camera Camera04", 100 - 76},
                                                    {"flash", 100 - 67},
                                                    {"camera Camera03", 100 - 65 + 2},
                                                    {"camera Camera02", 100 - 46 + 2}}));
    EXPECT_EQ(happenings(t, p.pass[2]), (Happenings{{"camera Camera03", 0}}));
}

// Each flash holds its picture two seconds, then brings the textures back.
void expect_flashes(const Trace& t, const Passes& p) {
    for (int k = 0; k < 2; ++k) {
        std::vector<std::string> steps;
        for (size_t i = find_event(t, "flash", p.pass[k].begin) + 1;
             i < p.pass[k].end && steps.size() < 5; ++i) {
            const std::string& e = t[i].event;
            if (e == "show" || e.rfind("open ", 0) == 0 || e.rfind("delay ", 0) == 0)
                steps.push_back(e);
        }
        EXPECT_EQ(steps, (std::vector<std::string>{"open TEXTURE\\A.GIF ok", "show", "delay 2000",
                                                   "show", "open TEXTURE\\T-JANT.GIF ok"}))
            << "pass " << k;
    }
}

// Only the slow pass waits after each frame; the first two wait only in the flash.
void expect_delays(const Trace& t, const Passes& p) {
    const Pass& slow = p.pass[2];
    int shown = 0;
    for (size_t i = slow.begin; i < slow.end; ++i) {
        if (t[i].event != "show") continue;
        ++shown;
        ASSERT_LT(i + 1, t.size());
        EXPECT_EQ(t[i + 1].event, "delay 200") << i;
    }
    EXPECT_EQ(shown, 60);
    EXPECT_EQ(count_events(t, "delay", slow.begin, slow.end), 60);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(count_events(t, "delay", p.pass[k].begin, p.pass[k].end), 1) << "pass " << k;
}

// After the passes the flash picture stays a second, then the tunnel begins.
void expect_tunnel_after(const Trace& t, const Passes& p) {
    const size_t held = find_event(t, "show", p.pass[2].end);
    ASSERT_LT(held + 1, t.size());
    EXPECT_EQ(t[held + 1].event, "delay 1000");
    EXPECT_LT(find_event(t, "open TEXTURE\\TON2.gif", held), t.size());
}

// The refresh shown at show time `ms`, as RGB bytes; empty when it was not written.
Rgb refresh_at(const fs::path& frames, int64_t ms) {
    const auto index = static_cast<long long>(std::ceil(ms * refresh_hz / 1000.0));
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.png", index);
    int w = 0, h = 0, n = 0;
    uint8_t* pixels = stbi_load((frames / name).string().c_str(), &w, &h, &n, 3);
    if (pixels == nullptr) return {};
    Rgb rgb(pixels, pixels + size_t(w) * h * 3);
    stbi_image_free(pixels);
    return w == 320 && h == 200 ? rgb : Rgb{};
}

Rgb pixel(const Rgb& f, int x, int y) {
    const size_t i = (size_t(y) * 320 + x) * 3;
    return Rgb(f.begin() + i, f.begin() + i + 3);
}

// The slow pass's frames stay 200 ms on the screen: one refresh from the middle
// of each of its first frames. The truck moves from frame to frame, and the last
// column and row, which the fillers never write, keep the background's pixels.
void expect_animated_frames(const Trace& t, const Pass& slow, const fs::path& frames) {
    std::vector<Rgb> shown;
    for (size_t i = slow.begin; i < t.size() && shown.size() < 8; ++i)
        if (t[i].event == "show") shown.push_back(refresh_at(frames, t[i].ms + 100));
    ASSERT_EQ(shown.size(), 8u);
    for (const Rgb& f : shown) ASSERT_FALSE(f.empty());
    for (size_t k = 1; k < shown.size(); ++k) {
        EXPECT_NE(shown[k], shown[k - 1]) << k;
        for (int y = 0; y < 200; ++y) ASSERT_EQ(pixel(shown[k], 319, y), pixel(shown[0], 319, y));
        for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(shown[k], x, 199), pixel(shown[0], x, 199));
    }
}

// Both flashes show the same picture, and then a black screen.
void expect_flash_pictures(const Trace& t, const Passes& p, const fs::path& frames) {
    Rgb pictures[2];
    for (int k = 0; k < 2; ++k) {
        const size_t held = find_event(t, "delay 2000", find_event(t, "flash", p.pass[k].begin));
        ASSERT_LT(held, t.size());
        pictures[k] = refresh_at(frames, t[held].ms + 1000);
        ASSERT_FALSE(pictures[k].empty()) << "pass " << k;
        const Rgb black = refresh_at(frames, t[find_event(t, "show", held)].ms);
        ASSERT_FALSE(black.empty());
        EXPECT_TRUE(std::all_of(black.begin(), black.end(), [](uint8_t c) { return c == 0; }))
            << "pass " << k;
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_GT(std::count_if(pictures[0].begin(), pictures[0].end(),
                            [&](uint8_t c) { return c != pictures[0][0]; }),
              1000);
}

TEST(ScenePart, PlaysItsThreePassesWithCutsFlashesAndDelays) {
    TempDir dir("scene-part");
    const fs::path trace_file = dir.path() / "trace.txt";
    const DemoRun full = run_demo({"--headless", "--trace", trace_file.string()}, build_data_dir());
    ASSERT_EQ(full.status, 0) << full.err;
    const Trace trace = read_trace(trace_file);
    const Passes passes = find_passes(trace);
    ASSERT_TRUE(passes.found);
    expect_frames_per_pass(trace, passes);
    expect_cuts(trace, passes);
    expect_flashes(trace, passes);
    expect_delays(trace, passes);
    expect_tunnel_after(trace, passes);

    // The same show on the virtual clock, its refreshes written from the first
    // flash on, ended by Escape two and a half seconds into the slow pass.
    const int64_t from = trace[find_event(trace, "flash", passes.pass[0].begin)].ms;
    const int64_t escape = trace[passes.pass[2].begin].ms + 2500;
    const fs::path frames = dir.path() / "frames", escape_trace_file = dir.path() / "escape.txt";
    const DemoRun escaped =
        run_demo({"--headless", "--trace", escape_trace_file.string(), "--frames", frames.string(),
                  "--frames-from", std::to_string(from), "--frames-to", std::to_string(escape),
                  "--keys", std::to_string(escape) + ":esc"},
                 build_data_dir());
    const Trace escape_trace = read_trace(escape_trace_file);
    const Passes escape_passes = find_passes(escape_trace);
    expect_animated_frames(escape_trace, escape_passes.pass[2], frames);
    expect_flash_pictures(escape_trace, escape_passes, frames);

    const size_t slow = escape_passes.pass[2].begin;
    ASSERT_LT(slow, escape_trace.size());
    const int shown = count_events(escape_trace, "show", slow, escape_trace.size());
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 60);
    EXPECT_EQ(find_event(escape_trace, "open TEXTURE\\TON2.gif", slow), escape_trace.size());
    // The status the show ends with, as the platform records it (the first run
    // checks the process's own).
    EXPECT_EQ(escape_trace.back().event, "exit 0");
    const std::string tail = "Cya!";
    ASSERT_GE(escaped.out.size(), tail.size());
    EXPECT_EQ(escaped.out.substr(escaped.out.size() - tail.size()), tail) << escaped.out;
}

// The scene reader is chosen by the text after the first "." of the name it is
// given; dots in the names of the directories the show is run from must not
// change that.
TEST(ScenePart, LoadsItsSceneFromADirectoryWithDotsInItsPath) {
    TempDir dir("scene-part");
    const fs::path data = dir.path() / "kelpo-1.0.data";
    fs::create_directories(data);
    copy_show_data(data);
    const fs::path trace_file = dir.path() / "trace.txt";
    // Escape shortly after the 3D part has begun.
    const DemoRun run =
        run_demo({"--headless", "--trace", trace_file.string(), "--keys", "33000:esc"}, data);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("error(after)"), std::string::npos) << run.out;
    const Trace trace = read_trace(trace_file);
    EXPECT_LT(find_event(trace, "camera Camera02"), trace.size());
}

}  // namespace
