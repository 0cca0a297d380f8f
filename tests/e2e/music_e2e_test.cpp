// The music and the Escape key seen from outside: whole runs of bin/demo on the
// virtual clock, their console text, exit status, trace, frames and recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "demo_run.h"

namespace fs = std::filesystem;

namespace {

const std::string farewell = "You have just enjoyed (ya right!) Kelpo first product!\nCya!";

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool traced(const std::vector<TraceEvent>& trace, const std::string& event) {
    return find_event(trace, event) < trace.size();
}

// Without its music the program ends during start-up: still in text mode, after
// saying which sound device it took, with the kit's message and status 255.
TEST(MusicE2e, NoUsableMusicEndsTheProgramBeforeAnyPicture) {
    struct Case {
        const char* what;
        const char* music;  // contents of demo.s3m; null: none, "/": a directory
        const char* message;
    } cases[] = {
        {"missing", nullptr, "MIDAS Error: cannot read demo.s3m: No such file or directory\n"},
        {"a directory", "/", "MIDAS Error: cannot read demo.s3m: Is a directory\n"},
        {"not a module", "just some text\n", "MIDAS Error: demo.s3m is not an S3M module\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("music-e2e");
        // The data directory is the current one when it holds demo.s3m, else the
        // program's own: without the module the program runs from a copy of itself.
        fs::path program = KELPO_DEMO_PATH;
        if (!c.music) {
            fs::copy_file(program, dir.path() / "demo");
            program = dir.path() / "demo";
        } else if (std::string(c.music) == "/") {
            fs::create_directory(dir.path() / "demo.s3m");
        } else {
            std::ofstream(dir.path() / "demo.s3m") << c.music;
        }
        fs::path trace_file = dir.path() / "trace.txt";
        DemoRun run =
            run_demo({"--headless", "--trace", trace_file.string()}, dir.path(), -1, program);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out.rfind("\nUsing ", 0), 0u) << run.out;
        EXPECT_EQ(run.out.find("You have"), std::string::npos);
        std::vector<TraceEvent> trace = read_trace(trace_file);
        EXPECT_FALSE(traced(trace, "mode 13"));
        EXPECT_TRUE(traced(trace, "exit 255"));
    }
}

// The event before Escape arrived, keys aside: what the show was doing.
std::string doing_at_escape(const std::vector<TraceEvent>& trace) {
    std::string last;
    for (const TraceEvent& e : trace) {
        if (e.event == "key 01") return last;
        if (e.event.rfind("key ", 0) != 0) last = e.event;
    }
    return "no escape";
}

// Escape ends the show wherever it is, at once, with only the short farewell.
TEST(MusicE2e, EscapeEndsTheShowAtAnyMoment) {
    struct Case {
        int ms;
        const char* during;  // the last event before the key
    } cases[] = {
        {1000, "delay 30"},     // the first logo fading in, between two steps
        {3800, "delay 2000"},   // the first logo held
        {11500, "delay 2000"},  // the last logo held
        {20000, "delay 30"},    // a credit picture waving in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        TempDir dir("music-e2e");
        fs::path trace_file = dir.path() / "trace.txt";
        DemoRun run = run_demo(
            {"--headless", "--trace", trace_file.string(), "--keys", std::to_string(c.ms) + ":esc"},
            build_data_dir());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(ends_with(run.out, "\n" + farewell)) << run.out;
        EXPECT_EQ(run.out.find("BTW"), std::string::npos);
        EXPECT_EQ(run.out.find(farewell), run.out.rfind(farewell));
        std::vector<TraceEvent> trace = read_trace(trace_file);
        EXPECT_EQ(doing_at_escape(trace), c.during);
        // Text mode, the music stopped and the end, all at the moment of the key.
        std::map<std::string, int64_t> at;
        for (const TraceEvent& e : trace) at.emplace(e.event, e.ms);
        ASSERT_TRUE(at.count("key 01") && at.count("mode 13") && at.count("mode 3") &&
                    at.count("music close") && at.count("exit 0"));
        EXPECT_EQ(at["key 01"], c.ms);
        EXPECT_EQ(at["mode 3"], c.ms);
        EXPECT_EQ(at["music close"], c.ms);
        EXPECT_LT(find_event(trace, "key 01"), find_event(trace, "mode 3"));
        EXPECT_LT(find_event(trace, "mode 3"), find_event(trace, "music close"));
    }
}

std::vector<std::string> frame_files(const fs::path& dir) {
    std::vector<std::string> frames;
    for (const auto& e : fs::directory_iterator(dir))
        frames.push_back(e.path().filename().string());
    std::sort(frames.begin(), frames.end());
    return frames;
}

// Every other key is swallowed: the same frames with and without a storm of
// presses, extended keys among them.
TEST(MusicE2e, OtherKeysChangeNothing) {
    TempDir dir("music-e2e");
    fs::create_directories(dir.path() / "quiet");
    fs::create_directories(dir.path() / "busy");
    std::string keys;
    const char* names[] = {"space", "enter", "a", "f1", "up", "down", "left", "right", "0x2a", "z"};
    for (int i = 0; i < 60; ++i) keys += std::to_string(100 + 73 * i) + ":" + names[i % 10] + ",";
    auto run_with = [&](const std::string& keys, const char* frames) {
        return run_demo({"--headless", "--frames-to", "4500", "--frames",
                         (dir.path() / frames).string(), "--keys", keys + "4600:esc"},
                        build_data_dir());
    };
    DemoRun quiet = run_with("", "quiet");
    DemoRun busy = run_with(keys, "busy");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(busy.status, 0);
    EXPECT_EQ(busy.out, quiet.out);
    std::vector<std::string> frames = frame_files(dir.path() / "quiet");
    ASSERT_GT(frames.size(), 200u);
    ASSERT_EQ(frame_files(dir.path() / "busy"), frames);
    for (const std::string& f : frames)
        ASSERT_EQ(read_file(dir.path() / "busy" / f), read_file(dir.path() / "quiet" / f)) << f;
}

std::string capture(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The recording carries the music beside the picture, as long as it.
TEST(MusicE2e, TheRecordingHasTheMusicBesideThePicture) {
    TempDir dir("music-e2e");
    fs::path video = dir.path() / "show.mp4";
    DemoRun run = run_demo({"--record", video.string(), "--scale", "1", "--keys", "15000:esc"},
                           build_data_dir());
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, double> seconds;
    std::istringstream streams(
        capture("ffprobe -v error -show_entries stream=codec_type,duration -of csv=p=0 '" +
                video.string() + "'"));
    for (std::string line; std::getline(streams, line);) {
        size_t comma = line.find(',');
        if (comma != std::string::npos)
            seconds[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
    }
    ASSERT_TRUE(seconds.count("video") && seconds.count("audio"));
    EXPECT_NEAR(seconds["video"], 15.0, 0.5);
    EXPECT_NEAR(seconds["audio"], seconds["video"], 0.25);
    fs::path wav = dir.path() / "sound.wav";
    capture("ffmpeg -v error -y -i '" + video.string() + "' -vn '" + wav.string() + "' 2>&1");
    std::string stat = capture("sox '" + wav.string() + "' -n stat 2>&1");
    size_t at = stat.find("RMS     amplitude:");
    ASSERT_NE(at, std::string::npos) << stat;
    EXPECT_GT(20 * std::log10(std::strtod(stat.c_str() + at + 18, nullptr)), -40.0) << stat;
}

}  // namespace
