// The show at the edges of its files: data files that are FIFOs or devices, and
// outputs that cannot be written at the start or fill the disk on the way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/demo_run.h"
#include "tests/fileio/small_fs.h"

namespace {

namespace fs = std::filesystem;

struct Replaced {
    const char* file;  // in the data directory
    const char* kind;  // "fifo" or "zero"
};

class SpecialDataFile : public ::testing::TestWithParam<Replaced> {};

struct Outcome {
    DemoRun run;
    std::vector<TraceEvent> trace;
};

// Up to the middle of the 3D part, where every file has been read.
Outcome run_on(const fs::path& data) {
    TempDir dir("edges-trace");
    const fs::path trace = dir.path() / "trace.txt";
    Outcome o{run_demo({"--headless", "--trace", trace.string(), "--keys", "40000:esc"}, data), {}};
    o.trace = read_trace(trace);
    return o;
}

// A FIFO (no writer: a read would wait for ever) or a link to /dev/zero (a read
// would never end) in a data file's place is a file that cannot be used: the
// show goes on, or ends, exactly as with a file it cannot open, and the trace
// says "bad" where it says "missing".
TEST_P(SpecialDataFile, EndsOrGoesOnAsWithoutTheFile) {
    const Replaced& p = GetParam();
    TempDir data("edges-data");
    copy_show_data(data.path());
    const fs::path file = data.path() / p.file;
    // The reference: a file that is there but cannot be opened, a directory.
    // (Without demo.s3m the data directory would be another one.)
    fs::remove(file);
    fs::create_directory(file);
    const Outcome missing = run_on(data.path());
    fs::remove(file);
    if (std::string(p.kind) == "fifo")
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    else
        fs::create_symlink("/dev/zero", file);
    const Outcome special = run_on(data.path());

    EXPECT_EQ(special.run.status, missing.run.status);
    EXPECT_EQ(special.run.out, missing.run.out);
    ASSERT_EQ(special.trace.size(), missing.trace.size());
    int bad = 0;
    for (size_t i = 0; i < special.trace.size(); ++i) {
        std::string expected = missing.trace[i].event;
        const std::string tail = " missing";
        if (expected.starts_with("open ") && special.trace[i].event.ends_with(" bad") &&
            expected.ends_with(tail)) {
            expected = expected.substr(0, expected.size() - tail.size()) + " bad";
            ++bad;
        }
        EXPECT_EQ(special.trace[i].event, expected) << i;
    }
    // The scene is read by the engine, which traces no opens.
    EXPECT_EQ(bad, std::string(p.file) == "1.3ds" ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpecialDataFile,
    ::testing::Values(Replaced{"TEXTURE/O-BRAX.GIF", "fifo"},
                      Replaced{"TEXTURE/O-BRAX.GIF", "zero"}, Replaced{"TEXTURE/T-RED.GIF", "fifo"},
                      Replaced{"1.3ds", "fifo"}, Replaced{"1.3ds", "zero"},
                      Replaced{"demo.s3m", "fifo"}, Replaced{"demo.s3m", "zero"}),
    [](const auto& info) {
        std::string name = fs::path(info.param.file).stem().string() + "_" + info.param.kind;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// Each output whose directory cannot be written ends the program with status 1
// before the show: nothing of the show is printed.
TEST(UnwritableOutput, EndsBeforeTheShow) {
    TempDir dir("edges-out");
    std::ofstream(dir.path() / "file") << "";
    std::vector<fs::path> places{dir.path() / "file"};
    fileio_test::SmallFs read_only(64, true);
    if (read_only.mounted()) places.push_back(read_only.path());
    for (const fs::path& place : places) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--headless", "--frames", (place / "frames").string()},
              std::vector<std::string>{"--headless", "--frames", place.string()},
              std::vector<std::string>{"--headless", "--trace", (place / "t.txt").string()},
              std::vector<std::string>{"--record", (place / "show.mp4").string()}}) {
            DemoRun r = run_demo(args, build_data_dir());
            EXPECT_EQ(r.status, 1) << args[1] << " " << args.back();
            EXPECT_EQ(r.out, "") << args.back();
            EXPECT_NE(r.err.find(args.back()), std::string::npos) << r.err;
        }
    }
    if (!read_only.mounted()) GTEST_SKIP() << "checked a file's path only; " << read_only.why();
}

// On a full file system the frames stop and the trace is cut: status 1, every
// PNG left is whole, no temporary file, and the trace ends with whole lines and
// one that says it was cut.
TEST(FullDisk, FramesAndTraceEndWithStatusOneAndWholeFiles) {
    fileio_test::SmallFs small(96);
    if (!small.mounted()) GTEST_SKIP() << small.why();
    const fs::path frames = small.path() / "frames", trace = small.path() / "trace.txt";
    DemoRun r = run_demo({"--headless", "--frames", frames.string(), "--trace", trace.string(),
                          "--keys", "20000:esc"},
                         build_data_dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    int pictures = 0;
    for (const auto& e : fs::directory_iterator(frames)) {
        EXPECT_EQ(e.path().extension(), ".png");
        EXPECT_EQ(e.path().filename().string().find("~tmp-"), std::string::npos);
        const std::string png = read_file(e.path());
        ASSERT_GE(png.size(), 12u);
        EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << e.path();
        ++pictures;
    }
    EXPECT_GT(pictures, 0);
    const std::string text = read_file(trace);
    if (!text.empty()) {
        EXPECT_EQ(text.back(), '\n');
        const size_t last = text.rfind('\n', text.size() - 2);
        const std::string line = text.substr(last == std::string::npos ? 0 : last + 1);
        // The cut line where there was room for it; the message says so either way.
        if (line.find("trace cut") != std::string::npos) {
            EXPECT_TRUE(line.ends_with(" trace cut: No space left on device\n")) << line;
        }
    }
    EXPECT_NE(r.err.find("the trace " + trace.string() + " is cut"), std::string::npos) << r.err;
}

// An encoder that refuses the recording (it says why and then reads nothing, as
// ffmpeg does when a full disk has no room for the video's header) or stops at
// once ends the show at once: status 1, the encoder's message in ours, no file
// and no temporary one left, and the show's clock barely started. A stand-in
// ffmpeg first on PATH plays each part; the real one fills a tiny file system
// where the test may mount one. The run is bounded, so that a show that waits
// for ever fails the test instead of hanging it.
struct Encoder {
    const char* name;
    const char* script;  // empty: the real ffmpeg onto a full disk
};

class RecordingEncoder : public ::testing::TestWithParam<Encoder> {};

TEST_P(RecordingEncoder, ThatFailsEndsTheShowAtOnceWithItsMessage) {
    const Encoder& e = GetParam();
    TempDir dir("record-encoder");
    fs::path out_dir = dir.path() / "out";
    fs::create_directory(out_dir);
    std::unique_ptr<fileio_test::SmallFs> full;
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    std::string expected = "No space left on device";
    if (*e.script) {
        fs::create_directory(dir.path() / "bin");
        const fs::path fake = dir.path() / "bin" / "ffmpeg";
        std::ofstream(fake) << "#!/bin/sh\n" << e.script << "\n";
        fs::permissions(fake, fs::perms::owner_all);
        path = (dir.path() / "bin").string() + ":" + path;
        if (std::string(e.name) == "stops") expected = "Invalid frame size";
    } else {
        full = std::make_unique<fileio_test::SmallFs>(4);
        if (!full->mounted()) GTEST_SKIP() << full->why();
        full->fill();
        out_dir = full->path();
    }
    const fs::path video = out_dir / "x.mp4", trace = dir.path() / "trace.txt";
    const std::string was = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", path.c_str(), 1);
    DemoRun r = run_demo({"-s", "KILL", "60", KELPO_DEMO_PATH, "--mute", "--record", video.string(),
                          "--trace", trace.string(), "--keys", "30000:esc"},
                         build_data_dir(), -1, "/usr/bin/timeout");
    ::setenv("PATH", was.c_str(), 1);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("the recording into " + video.string() + " failed (ffmpeg: "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(expected + "); nothing was written"), std::string::npos) << r.err;
    for (const auto& f : fs::directory_iterator(out_dir))
        EXPECT_NE(f.path().filename().string()[0], 'x') << f.path();
    const std::vector<TraceEvent> t = read_trace(trace);
    ASSERT_FALSE(t.empty());
    EXPECT_LT(t.back().ms, 5000) << "the show went on after its encoder failed";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RecordingEncoder,
    ::testing::Values(
        Encoder{"refuses",
                "echo 'Could not write header: No space left on device' >&2; exec sleep 600"},
        Encoder{"stops", "echo 'Invalid frame size' >&2; exit 1"}, Encoder{"full_disk", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
