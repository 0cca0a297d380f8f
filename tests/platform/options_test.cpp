// The command line: what each option sets, and the refusals.
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/options.h"
#include "platform/system.h"

namespace {

using platform::Backend;
using platform::Options;

// Puts the program name in front, since real options start at argv[1], and only then collects the
// pointers, because the insert moves the strings. They point into this function's own copy of the
// arguments, so they are good only until it returns.
bool parse(std::vector<std::string> args, Options* o, std::string* error) {
    args.insert(args.begin(), "demo");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return platform::parse_options(static_cast<int>(argv.size()), argv.data(), o, error);
}

// For command lines that must be accepted. A refusal is recorded with its error text, but the
// options are still returned, so the caller's own checks run as well.
Options parsed(std::vector<std::string> args) {
    Options o;
    std::string error;
    EXPECT_TRUE(parse(args, &o, &error)) << error;
    return o;
}

TEST(Options, NoOptionsPlayInAPacedWindow) {
    Options o = parsed({});
    EXPECT_EQ(o.backend, Backend::window);
    EXPECT_FALSE(o.unpaced);
    EXPECT_EQ(o.scale, 3);
    EXPECT_TRUE(o.frames_dir.empty());
    EXPECT_TRUE(o.trace_file.empty());
    EXPECT_EQ(o.pc, "pentium");
}

TEST(Options, EachOptionSetsItsField) {
    // Mixes the two spellings of a value, "--frames-from 100" and "--frames-to=2000", so both
    // forms are covered in one command line.
    Options o = parsed({"--record", "out.mp4", "--frames=dir", "--frames-from", "100",
                        "--frames-to=2000", "--unpaced", "--fullscreen", "--scale", "2",
                        "--square-pixels", "--integer-scale", "--mute", "--trace", "t.txt"});
    EXPECT_EQ(o.backend, Backend::record);
    EXPECT_EQ(o.record_file, "out.mp4");
    EXPECT_EQ(o.frames_dir, "dir");
    EXPECT_EQ(o.frames_from, 100u);
    EXPECT_EQ(o.frames_to, 2000u);
    EXPECT_TRUE(o.unpaced && o.fullscreen && o.square_pixels && o.integer_scale && o.mute);
    EXPECT_EQ(o.scale, 2);
    EXPECT_EQ(o.trace_file, "t.txt");
    // Needs a command line of its own, because --headless together with --record is refused.
    EXPECT_EQ(parsed({"--headless"}).backend, Backend::headless);
    EXPECT_EQ(parsed({"--pc", "486"}).pc, "486");
    EXPECT_EQ(parsed({"--pc=fast"}).pc, "fast");
    EXPECT_TRUE(parsed({}).vsync);
    EXPECT_FALSE(parsed({"--vsync", "off"}).vsync);
    EXPECT_TRUE(parsed({"--vsync=on"}).vsync);
}

// A second --keys appends to the first, and nothing is sorted by time: 100, 2500, then 40. A key
// may be a name (esc gives make code 0x01) or the code itself in hex (0x1c).
TEST(Options, KeysAccumulateInTheOrderGiven) {
    Options o = parsed({"--keys", "100:space,2500:esc", "--keys=40:0x1c"});
    // Stops the test here on a wrong count, so that the indexing below stays inside the list.
    ASSERT_EQ(o.keys.size(), 3u);
    EXPECT_EQ(o.keys[0].ms, 100u);
    EXPECT_EQ(o.keys[0].key.make, 0x39);
    EXPECT_EQ(o.keys[1].ms, 2500u);
    EXPECT_EQ(o.keys[1].key.make, 0x01);
    EXPECT_EQ(o.keys[2].ms, 40u);
    EXPECT_EQ(o.keys[2].key.make, 0x1C);
}

TEST(Options, BadCommandLinesAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        // Only a part of the message has to match, so the text around it may change freely.
        const char* reason;
    };
    // Scale is tried on both sides of its range (0 and 17) and with trailing text (2x). Frames 10
    // to 5 are each valid alone and fail only as a pair.
    for (const Case& c : {
             Case{{"--bogus"}, "unknown option '--bogus'"},
             Case{{"extra"}, "unknown option 'extra'"},
             Case{{"--record"}, "--record needs a value"},
             Case{{"--record="}, "--record needs a file name"},
             Case{{"--headless", "--record", "x.mp4"}, "cannot be used together"},
             Case{{"--scale", "0"}, "bad --scale"},
             Case{{"--pc", "386"}, "bad --pc '386' (expected 486, pentium, fast)"},
             Case{{"--pc"}, "--pc needs a value"},
             Case{{"--vsync", "maybe"}, "bad --vsync 'maybe' (expected on or off)"},
             Case{{"--scale", "17"}, "bad --scale"},
             Case{{"--scale", "2x"}, "bad --scale"},
             Case{{"--frames-from", "-1"}, "bad --frames-from"},
             Case{{"--frames-from", "10", "--frames-to", "5"}, "after --frames-to"},
             Case{{"--keys", "esc"}, "bad key press 'esc'"},
             Case{{"--keys", "10:nokey"}, "bad key press '10:nokey'"},
             Case{{"--keys", "x:esc"}, "bad key press"},
             Case{{"--unpaced=yes"}, "unknown option"},
         }) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse(c.args, &o, &error)) << c.args[0];
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Takes a reference because the pointers lead into the caller's strings: the vector must outlive
// the result and must not change meanwhile.
std::vector<char*> argv_of(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return argv;
}

TEST(Init, BadOptionsEndWithStatusTwoAndAHint) {
    std::vector<std::string> args{"demo", "--nope"};
    auto argv = argv_of(args);
    // init ends the process, so it runs in a child, whose exit status and standard error are
    // checked.
    EXPECT_EXIT(platform::init(2, argv.data()), ::testing::ExitedWithCode(2),
                "demo: unknown option '--nope'\nTry 'demo --help'.");
}

TEST(Init, HelpAndVersionEndWithStatusZero) {
    for (const char* opt : {"--help", "-h", "--version"}) {
        std::vector<std::string> args{"demo", opt};
        auto argv = argv_of(args);
        EXPECT_EXIT(platform::init(2, argv.data()), ::testing::ExitedWithCode(0), "") << opt;
    }
}

// The options themselves are valid here; it is opening the file that fails, as its directory does
// not exist. Hence status 1, where a bad command line gives 2.
TEST(Init, AnUnwritableTraceIsAStartUpFailure) {
    std::vector<std::string> args{"demo", "--headless", "--trace", "/nonexistent/dir/t.txt"};
    auto argv = argv_of(args);
    EXPECT_EXIT(platform::init(4, argv.data()), ::testing::ExitedWithCode(1),
                "cannot write the trace to /nonexistent/dir/t.txt");
}

}  // namespace
