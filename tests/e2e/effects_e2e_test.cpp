// The show's picture effects seen from outside: whole headless runs of bin/demo,
// their traces and a few of their frames.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "demo_run.h"

namespace fs = std::filesystem;

namespace {

using Trace = std::vector<TraceEvent>;

// A headless run with its trace.
struct TracedRun {
    DemoRun run;
    Trace trace;
};

// The trace options go in front of the caller's own. The trace is read into the result here, while
// its temporary directory still exists.
TracedRun traced_run(const fs::path& cwd, std::vector<std::string> args = {}) {
    TempDir dir("effects-e2e-trace");
    const fs::path trace = dir.path() / "trace";
    args.insert(args.begin(), {"--headless", "--trace", trace.string()});
    TracedRun r;
    r.run = run_demo(args, cwd);
    r.trace = read_trace(trace);
    return r;
}

// Frames of a waving fade: each is shown and followed by its 30 ms delay.
int wave_frames_in(const Trace& trace, size_t from, size_t to) {
    int n = 0;
    // Both events of a pair must lie inside [from, to), so a show whose delay falls on `to` is not
    // counted.
    for (size_t i = from; i + 1 < to && i + 1 < trace.size(); ++i)
        if (trace[i].event == "show" && trace[i + 1].event == "delay 30") ++n;
    return n;
}

// Expects `to` to be no larger than the trace's size. A search without a hit returns that size,
// and this is what ends the loop.
std::vector<size_t> tunnel_calls(const Trace& trace, size_t from, size_t to) {
    std::vector<size_t> calls;
    for (size_t i = find_event(trace, "tunnel_run", from); i < to;
         i = find_event(trace, "tunnel_run", i + 1))
        calls.push_back(i);
    return calls;
}

// The row steps of the tunnel's four phases: up to 15, down to -15, twice.
std::vector<int> tunnel_row_steps() {
    std::vector<int> steps;
    // Each round gives 15 steps up and 31 down, the 15 at the top appearing twice in a row. Two
    // rounds make 92 calls.
    for (int phase = 0; phase < 2; ++phase) {
        for (int s = 1; s <= 15; ++s) steps.push_back(s);
        for (int s = 15; s >= -15; --s) steps.push_back(s);
    }
    return steps;
}

// The show played once in the build's data directory.
class EffectsInTheShow : public ::testing::Test {
protected:
    // A whole show is played once for the suite and its trace is shared, so the tests must only
    // read it. Each of them checks the exit status first.
    static void SetUpTestSuite() { show = new TracedRun(traced_run(build_data_dir())); }
    static void TearDownTestSuite() {
        delete show;
        show = nullptr;
    }
    static inline TracedRun* show = nullptr;
};

TEST_F(EffectsInTheShow, CreditPicturesEachWaveInAndOut) {
    ASSERT_EQ(show->run.status, 0) << show->run.err;
    const Trace& e = show->trace;
    size_t at = 0;
    for (const char* name : {"O-CRD1.GIF", "O-CRD2.GIF", "O-CRD3.GIF"}) {
        SCOPED_TRACE(name);
        const size_t open = find_event(e, std::string("open TEXTURE\\") + name + " ok", at);
        ASSERT_LT(open, e.size());
        const size_t fade_in = find_event(e, "wave_fade 30 10", open);
        const size_t fade_out = find_event(e, "wave_fade 30 10", fade_in + 1);
        // Checking only this last search is enough: an event missing earlier yields the trace's
        // size, and every search that starts from there yields it again.
        const size_t next = find_event(e, "open", fade_out);
        ASSERT_LT(next, e.size());
        // The picture goes up on a black palette, then fades in and out waving.
        EXPECT_EQ(count_events(e, "show", open, fade_in), 1);
        EXPECT_EQ(count_events(e, "show", fade_in, fade_out), 64);
        // As many pairs as shows in the fade, so each of its frames is followed directly by its
        // delay.
        EXPECT_EQ(wave_frames_in(e, fade_in, fade_out), 64);
        EXPECT_EQ(wave_frames_in(e, fade_out, next), 64);
        at = next;
    }
}

TEST_F(EffectsInTheShow, TunnelRunsItsFourPhasesThroughTheMask) {
    ASSERT_EQ(show->run.status, 0) << show->run.err;
    const Trace& e = show->trace;
    // The search for A.GIF starts at the third credit picture, so an earlier opening of that file
    // is passed over.
    const size_t flash =
        find_event(e, "open TEXTURE\\A.GIF ok", find_event(e, "open TEXTURE\\O-CRD3.GIF ok"));
    const size_t texture = find_event(e, "open TEXTURE\\TON2.gif ok", flash);
    const size_t mask = find_event(e, "open TEXTURE\\TON.GIF ok", texture);
    const size_t credits = find_event(e, "credits_scroll", mask);
    ASSERT_LT(credits, e.size());

    const std::vector<size_t> calls = tunnel_calls(e, mask, credits);
    const std::vector<int> steps = tunnel_row_steps();
    ASSERT_EQ(calls.size(), steps.size());
    for (size_t c = 0; c < calls.size(); ++c) {
        EXPECT_EQ(e[calls[c]].event, "tunnel_run 2 " + std::to_string(steps[c]) + " 30");
        // A call's events reach to the next call, and those of the last one to the start of the
        // credits.
        const size_t end = c + 1 < calls.size() ? calls[c + 1] : credits;
        EXPECT_EQ(count_events(e, "show", calls[c], end), 31) << "call " << c;
    }
    // 92 calls of 31 frames each make 2852. Counting the whole stretch again ties the sum to the
    // single calls.
    EXPECT_EQ(count_events(e, "show", calls.front(), credits), 2852);
}

TEST_F(EffectsInTheShow, CreditsScrollThenTheLastWaitAndTheFarewell) {
    ASSERT_EQ(show->run.status, 0) << show->run.err;
    const Trace& e = show->trace;
    const size_t credits = find_event(e, "credits_scroll");
    const size_t wait = find_event(e, "delay 3000", credits);
    ASSERT_LT(wait, e.size());
    // The same number of shows, file openings and delays: each step of the scroll reads the
    // picture again, shows one frame and waits 5 ms.
    EXPECT_EQ(count_events(e, "show", credits, wait), 1101);
    EXPECT_EQ(count_events(e, "open TEXTURE\\CREDITS.GIF ok", credits, wait), 1101);
    EXPECT_EQ(count_events(e, "delay 5", credits, wait), 1101);
    // Nothing is shown between the wait and the switch back to text mode.
    const size_t text_mode = find_event(e, "mode 3", wait);
    ASSERT_LT(text_mode, e.size());
    EXPECT_EQ(count_events(e, "show", wait, text_mode), 0);
    EXPECT_EQ(e.back().event, "exit 0");
    EXPECT_NE(show->run.out.find("we are israelis after allCya!"), std::string::npos);
}

// One decoded picture, three bytes to a pixel, row after row from the top.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    // Counts the different colours in a band of rows. Both ends are included, so last_row must be
    // below height.
    int colours(int first_row, int last_row) const {
        std::set<uint32_t> seen;
        for (int y = first_row; y <= last_row; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &rgb[3 * (y * width + x)];
                // Packs the three bytes into one number, red highest, so that equal colours fall
                // together in the set.
                seen.insert(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
            }
        return static_cast<int>(seen.size());
    }
};

Frame load_png(const fs::path& path) {
    Frame f;
    int channels = 0;
    // The last argument asks for three channels whatever the file holds, which is the layout that
    // `colours` relies on. If loading fails, rgb stays empty.
    uint8_t* data = stbi_load(path.c_str(), &f.width, &f.height, &channels, 3);
    if (data) {
        f.rgb.assign(data, data + 3 * f.width * f.height);
        stbi_image_free(data);
    }
    return f;
}

TEST(ShowWithoutTunnelMask, HolelessPhasesShowColourZeroThenTheTunnelFillsTheScreen) {
    TempDir data("effects-e2e-nomask");
    copy_show_data(data.path());
    for (const fs::directory_entry& entry : fs::directory_iterator(data.path() / "TEXTURE")) {
        std::string name = entry.path().filename().string();
        // The names are compared in upper case because the case on disk may vary. The whole name
        // must match, so TON2.gif stays.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "TON.GIF") fs::remove(entry.path());
    }
    // The first run only supplies the times of the tunnel calls, and the second saves frames
    // between those times. This works only as long as both runs keep the same clock up to that
    // point.
    const TracedRun first = traced_run(data.path());
    ASSERT_EQ(first.run.status, 0) << first.run.err;
    const Trace& e = first.trace;
    const size_t mask = find_event(e, "open TEXTURE\\TON.GIF missing");
    ASSERT_LT(mask, e.size());
    const std::vector<size_t> calls = tunnel_calls(e, mask, e.size());
    // Must stop the test on a mismatch, because the calls are indexed up to 52 right after.
    ASSERT_EQ(calls.size(), 92u);

    // Frames from the middle of phase 2 to the middle of phase 3 (which starts
    // with call 46), then Escape: the rest of the show is not needed.
    const int64_t from = e[calls[40]].ms;
    const int64_t phase3 = e[calls[46]].ms;
    const int64_t to = e[calls[52]].ms;
    TempDir frames("effects-e2e-frames");
    const TracedRun second =
        traced_run(data.path(), {"--square-pixels", "--frames", frames.path().string(),
                                 "--frames-from", std::to_string(from), "--frames-to",
                                 std::to_string(to), "--keys", std::to_string(to + 1) + ":esc"});
    ASSERT_EQ(second.run.status, 0) << second.run.err;

    const double refresh_ms = 1000.0 / 70.086;
    int before = 0, after = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(frames.path())) {
        // The file name is the number of a refresh, which the refresh period turns into
        // milliseconds: 7000 gives about 99877 ms.
        const double ms = std::stoll(entry.path().stem().string()) * refresh_ms;
        const Frame f = load_png(entry.path());
        ASSERT_EQ(f.width, 320);
        ASSERT_EQ(f.height, 200);
        // Frames within two refreshes of the phase change, about 28.5 ms on either side, are left
        // out, since a frame that close could belong to either phase.
        if (ms < phase3 - 2 * refresh_ms) {
            ++before;
            EXPECT_EQ(f.colours(0, 199), 1) << entry.path();
        } else if (ms > phase3 + 2 * refresh_ms) {
            ++after;
            // Colour 135 on the border rows, the texture's colours everywhere else.
            EXPECT_EQ(f.colours(0, 1), 1) << entry.path();
            EXPECT_EQ(f.colours(198, 199), 1) << entry.path();
            EXPECT_GT(f.colours(2, 197), 8) << entry.path();
        }
    }
    // Without these the test would pass with no frame looked at. Each side covers six tunnel
    // calls, which at 31 frames a call would be 186, so 100 leaves room for the skipped ones.
    EXPECT_GT(before, 100);
    EXPECT_GT(after, 100);
}

}  // namespace
