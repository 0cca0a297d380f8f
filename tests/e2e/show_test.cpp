// The show seen from outside: whole runs of the built program, on the virtual
// clock, judged by their console text, exit status, trace, frames and recording.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_run.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

const std::string farewell =
    "You have just enjoyed (ya right!) Kelpo first product!\n"
    "BTW: We would like to thank Tarvel and tavi melor and all\n"
    "of those we have forgotted in the big scrolling bitmap."
    "Sorry for the spelling mistakes, we are israelis after all"
    "Cya!";

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A traced headless run in `cwd`.
struct TracedRun {
    DemoRun run;
    std::vector<TraceEvent> trace;
};

TracedRun traced_run(const fs::path& cwd, std::vector<std::string> extra = {}) {
    TempDir dir("show-trace");
    fs::path trace = dir.path() / "trace.txt";
    std::vector<std::string> args{"--headless", "--trace", trace.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    TracedRun r{run_demo(args, cwd), {}};
    r.trace = read_trace(trace);
    return r;
}

// The stretch of the two logos, as indices into the trace.
struct Logos {
    size_t graphics, first_shown, first_held, second_loaded, white_shown, second_held, end;
};

Logos find_logos(const std::vector<TraceEvent>& t) {
    Logos l{};
    l.graphics = find_event(t, "mode 13");
    l.first_shown = find_event(t, "show", l.graphics);
    l.first_held = find_event(t, "delay 2000", l.first_shown);
    l.second_loaded = find_event(t, "open TEXTURE\\O-BRAX.GIF", l.first_held);
    l.white_shown = find_event(t, "show", l.second_loaded);
    l.second_held = find_event(t, "delay 2000", l.white_shown);
    // The fade to black ends where the next segment opens its first picture.
    l.end = std::min(find_event(t, "open", l.second_held + 1), find_event(t, "mode 3"));
    return l;
}

TEST(Show, PlaysTheLogosAndEndsWithTheFarewellAndStatusZero) {
    TracedRun r = traced_run(build_data_dir());
    EXPECT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(ends_with(r.run.out, farewell)) << r.run.out;
    const auto& t = r.trace;
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.back().event, "exit 0");
    EXPECT_EQ(t[t.size() - 2].event, "mode 3");

    Logos l = find_logos(t);
    ASSERT_LT(l.end, t.size());
    EXPECT_EQ(t[find_event(t, "open", l.graphics)].event, "open TEXTURE\\O-KELP.GIF ok");
    EXPECT_EQ(t[l.second_loaded].event, "open TEXTURE\\O-BRAX.GIF ok");
    // The instant black before the first picture is shown.
    EXPECT_GE(count_events(t, "palette", l.graphics, l.first_shown), 1);
    struct Fade {
        size_t from, to;
    };
    for (Fade f : {Fade{l.first_shown, l.first_held}, Fade{l.second_loaded, l.white_shown},
                   Fade{l.white_shown, l.second_held}, Fade{l.second_held, l.end}}) {
        EXPECT_EQ(count_events(t, "retrace", f.from, f.to), 64) << t[f.from].ms;
        EXPECT_EQ(count_events(t, "delay 30", f.from, f.to), 64) << t[f.from].ms;
        EXPECT_EQ(count_events(t, "palette", f.from, f.to), 64) << t[f.from].ms;
    }
    // A step is a retrace wait and 30 ms: 64 steps of 30 ms and at most a refresh.
    int64_t first_fade = t[l.first_held].ms - t[l.first_shown].ms;
    EXPECT_GE(first_fade, 64 * 30);
    EXPECT_LE(first_fade, 64 * (30 + 15));
    EXPECT_EQ(t[l.second_loaded].ms - t[l.first_held].ms, 2000);
}

TEST(Show, IsTheSameOnEveryRun) {
    // The logos, the credit pictures and the start of the 3D part.
    TracedRun first = traced_run(build_data_dir(), {"--keys", "30000:esc"});
    TracedRun again = traced_run(build_data_dir(), {"--keys", "30000:esc"});
    ASSERT_GT(first.trace.size(), 1000u);
    ASSERT_EQ(again.trace.size(), first.trace.size());
    for (size_t i = 0; i < again.trace.size(); ++i) {
        ASSERT_EQ(again.trace[i].ms, first.trace[i].ms) << i;
        ASSERT_EQ(again.trace[i].event, first.trace[i].event) << i;
    }
    EXPECT_EQ(again.run.out, first.run.out);
}

// The PNG of the refresh under way at show time `ms`.
std::string frame_at(const fs::path& frames, int64_t ms) {
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(ms * 70086 / 1000000));
    return read_file(frames / name);
}

// Decoded to RGB: true when every pixel is white.
bool all_white(const std::string& png) {
    int w = 0, h = 0, n = 0;
    unsigned char* rgb = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                               static_cast<int>(png.size()), &w, &h, &n, 3);
    if (!rgb) return false;
    bool white = w == 320 && h == 200;
    for (int i = 0; white && i < w * h * 3; ++i) white = rgb[i] == 255;
    stbi_image_free(rgb);
    return white;
}

TEST(ShowWithoutSecondLogo, TheFirstLogoFadesToWhiteAndBackIn) {
    TempDir data("show-data"), frames("show-frames");
    copy_show_data(data.path());
    fs::remove(data.path() / "TEXTURE" / "O-BRAX.GIF");
    // Escape after the logos: the rest of the show is not needed here.
    TracedRun r = traced_run(data.path(), {"--frames", frames.path().string(), "--frames-to",
                                           "16000", "--keys", "16000:esc"});
    EXPECT_EQ(r.run.status, 0);
    Logos l = find_logos(r.trace);
    ASSERT_LT(l.end, r.trace.size());
    EXPECT_EQ(r.trace[l.second_loaded].event, "open TEXTURE\\O-BRAX.GIF missing");
    std::string first = frame_at(frames.path(), r.trace[l.first_held].ms + 1000);
    std::string second = frame_at(frames.path(), r.trace[l.second_held].ms + 1000);
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(all_white(first));
    EXPECT_EQ(first, second);  // the same picture in the same colours
    EXPECT_TRUE(all_white(frame_at(frames.path(), r.trace[l.white_shown].ms + 5)));
}

TEST(ShowFrames, WithTheSecondLogoTheTwoHeldPicturesDiffer) {
    TempDir frames("show-frames");
    TracedRun r =
        traced_run(build_data_dir(), {"--frames", frames.path().string(), "--frames-from", "1000",
                                      "--frames-to", "16000", "--keys", "16000:esc"});
    Logos l = find_logos(r.trace);
    ASSERT_LT(l.end, r.trace.size());
    std::string first = frame_at(frames.path(), r.trace[l.first_held].ms + 1000);
    std::string second = frame_at(frames.path(), r.trace[l.second_held].ms + 1000);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    // Only the refreshes from 1000 ms to 16000 ms were written.
    size_t files = std::distance(fs::directory_iterator(frames.path()), fs::directory_iterator());
    EXPECT_EQ(files, size_t{16000 * 70086 / 1000000 - 1000 * 70086 / 1000000});
    EXPECT_TRUE(fs::exists(frames.path() / "000071.png"));
    EXPECT_FALSE(fs::exists(frames.path() / "000070.png"));
}

// What ffprobe says about a file: "codec_type=video|width=320|..." per stream.
std::string probe(const fs::path& file) {
    std::string command =
        "ffprobe -v error -show_entries stream=codec_type,width,height,"
        "r_frame_rate:format=duration -of compact=p=0 '" +
        file.string() + "' 2>&1";
    std::string text;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) text += buf;
        pclose(p);
    }
    return text;
}

double probed_duration(const std::string& probed) {
    size_t at = probed.find("duration=");
    return at == std::string::npos ? -1 : std::stod(probed.substr(at + 9));
}

TEST(ShowRecording, HoldsEveryRefreshAndTheSoundForTheShowsLength) {
    TempDir dir("show-record");
    fs::path video = dir.path() / "show.mp4", trace = dir.path() / "trace.txt";
    DemoRun run = run_demo({"--record", video.string(), "--scale", "1", "--keys", "3000:esc",
                            "--trace", trace.string()},
                           build_data_dir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ends_with(run.out, "You have just enjoyed (ya right!) Kelpo first product!\nCya!"))
        << run.out;
    // Progress and the summary go to standard error, not among the show's text.
    EXPECT_EQ(run.out.find("recording:"), std::string::npos);
    EXPECT_EQ(run.out.find("recorded"), std::string::npos);
    EXPECT_NE(run.err.find("recorded 00:03 of the show into"), std::string::npos) << run.err;
    std::string probed = probe(video);
    EXPECT_NE(probed.find("codec_type=video|width=320|height=240|r_frame_rate=35043/500"),
              std::string::npos)
        << probed;
    EXPECT_NE(probed.find("codec_type=audio"), std::string::npos) << probed;
    std::vector<TraceEvent> t = read_trace(trace);
    ASSERT_FALSE(t.empty());
    double show_seconds = t.back().ms / 1000.0;
    EXPECT_NEAR(probed_duration(probed), show_seconds, 0.05) << probed;
}

TEST(ShowRecording, AnInterruptEndsItAsEscapeDoesWithAPlayableFile) {
    TempDir dir("show-record");
    fs::path video = dir.path() / "show.mkv";
    DemoRun run = run_demo({"--record", video.string(), "--scale", "1"}, build_data_dir(), 1500);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ends_with(run.out, "You have just enjoyed (ya right!) Kelpo first product!\nCya!"))
        << run.out;
    std::string probed = probe(video);
    EXPECT_NE(probed.find("codec_type=video"), std::string::npos) << probed;
    EXPECT_GT(probed_duration(probed), 0.0) << probed;
}

TEST(ShowRecording, AMusicFailureStillLeavesAPlayableFile) {
    // Without demo.s3m beside it the program's data directory lacks the module.
    TempDir dir("show-record");
    fs::copy_file(KELPO_DEMO_PATH, dir.path() / "demo");
    fs::path video = dir.path() / "show.mp4";
    DemoRun run =
        run_demo({"--record", video.string(), "--scale", "1"}, dir.path(), -1, dir.path() / "demo");
    EXPECT_EQ(run.status, 255) << run.err;
    std::string probed = probe(video);
    EXPECT_NE(probed.find("codec_type=video"), std::string::npos) << probed;
}

// The summary of a recording is the last line on standard error; the farewell
// before it ends without a line break. In one log of both it starts a line.
TEST(ShowRecording, TheSummaryStartsALineOfItsOwnInALogOfBothOutputs) {
    TempDir dir("show-record");
    fs::path video = dir.path() / "show.mp4";
    std::string command = "cd '" + build_data_dir().string() +
                          "' && '" KELPO_DEMO_PATH "' --record '" + video.string() +
                          "' --scale 1 --keys 1000:esc </dev/null 2>&1";
    std::string log;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) log.append(buf, n);
        pclose(p);
    }
    EXPECT_NE(log.find("Cya!\ndemo: recorded 00:0"), std::string::npos) << log;
    EXPECT_TRUE(ends_with(log, video.string() + "\n")) << log;
}

// Sets an environment variable (or unsets it, for null) for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* was = std::getenv(name)) was_ = was, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { had_ ? setenv(name_, was_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string was_;
    bool had_ = false;
};

// Without a display, SDL would play the show through a driver that draws
// nowhere; the program says it has no window instead, at once.
TEST(ShowWithoutDisplay, EndsWithStatusThreeAndSaysWhatToUse) {
    TempDir runtime("show-runtime");  // no Wayland socket in it either
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
        xdg("XDG_RUNTIME_DIR", runtime.path().c_str()), driver("SDL_VIDEODRIVER", nullptr),
        audio("SDL_AUDIODRIVER", "dummy");
    auto start = std::chrono::steady_clock::now();
    // Escape ends it should a window open after all.
    DemoRun run = run_demo({"--keys", "500:esc"}, build_data_dir());
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("demo: cannot open a window ("), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("); --headless runs without one, --record FILE makes a video\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_LT(took, std::chrono::seconds(5));
}

// The off-screen driver asked for by name is a window as far as the program
// goes: the show plays there on the real clock.
TEST(ShowWithoutDisplay, TheOffscreenDriverAskedForByNameIsUsed) {
    // SDL's video loads libraries that keep what they allocated until they are
    // unloaded at its end: in the sanitizer build the leak checker would blame
    // them on the program.
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
        driver("SDL_VIDEODRIVER", "offscreen"), audio("SDL_AUDIODRIVER", "dummy"),
        leaks("ASAN_OPTIONS", "detect_leaks=0");
    DemoRun run = run_demo({"--keys", "300:esc"}, build_data_dir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ends_with(run.out, "Cya!")) << run.out;
}

}  // namespace
