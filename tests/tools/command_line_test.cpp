// scenetool's command-line reader: every GNU form it takes, read into the
// same options and operands, and the errors it says.
#include "tools/scenetool/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/scenetool/frames.h"
#include "tools/scenetool/numbers.h"

namespace {

using scenetool::CommandLine;
using scenetool::OptionSpec;

// Each entry is a long name, a letter (0 for none) and the name of its value; an option without
// the last takes no value. "frame" is also the start of "frames", so the two are told apart only
// by matching whole names.
constexpr OptionSpec options[] = {{"quiet", 'q'},
                                  {"frame", 'f', "N"},
                                  {"output", 'o', "OUT"},
                                  {"camera", 0, "NAME"},
                                  {"frames", 0, "A:B"}};

// What one parse left behind, flattened into plain values that a test can compare at once.
struct Read {
    bool ok = false;
    std::vector<std::string> operands;
    std::string given;  // name=value;... in order
    std::string err;
    bool help = false;
};

Read read(std::vector<std::string> args) {
    // The pointers lead into the strings of `args`, which is taken by value so that they are
    // writable and stay in place during the parse. There is no program name in front: argv[0] is
    // already the first argument.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    CommandLine line("render", options);
    // Capture has to begin before the parse and be ended after it, so that r.err holds just what
    // this parse printed.
    testing::internal::CaptureStderr();
    Read r;
    r.ok = line.parse(int(argv.size()), argv.data());
    r.err = testing::internal::GetCapturedStderr();
    r.operands = line.operands();
    // Repeats stay separate and in order, and an option without a value shows as "quiet=;".
    for (const auto& g : line.given()) r.given += std::string(g.option->name) + "=" + g.value + ";";
    r.help = line.help();
    return r;
}

struct FormCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> operands;
    const char* given;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class Forms : public testing::TestWithParam<FormCase> {};

TEST_P(Forms, ReadAsTheSameOptions) {
    const FormCase& c = GetParam();
    const Read r = read(c.args);
    EXPECT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.operands, c.operands);
    EXPECT_EQ(r.given, c.given);
}

// In "-qf5" q takes no value, so reading goes on to f, which takes the rest, "5"; in "-qo" nothing
// is left for o, so it takes the next argument. A value may start with a dash, as in "--frame -1",
// and only the first equals sign splits, so "--camera=a=b" gives "a=b".
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Forms,
    testing::Values(
        FormCase{"separate",
                 {"a.3ds", "--frame", "5", "-o", "x.png"},
                 {"a.3ds"},
                 "frame=5;output=x.png;"},
        FormCase{
            "equals", {"--frame=5", "a.3ds", "--output=x.png"}, {"a.3ds"}, "frame=5;output=x.png;"},
        FormCase{"joined_short", {"-f5", "-ox.png", "a.3ds"}, {"a.3ds"}, "frame=5;output=x.png;"},
        FormCase{"cluster", {"-qo", "x.png", "a.3ds"}, {"a.3ds"}, "quiet=;output=x.png;"},
        FormCase{"cluster_joined", {"-qf5", "a.3ds"}, {"a.3ds"}, "quiet=;frame=5;"},
        FormCase{"value_with_dash", {"--frame", "-1", "--camera=-x"}, {}, "frame=-1;camera=-x;"},
        FormCase{"empty_value", {"--camera=", "a"}, {"a"}, "camera=;"},
        FormCase{"value_with_equals", {"--camera=a=b"}, {}, "camera=a=b;"},
        FormCase{"double_dash", {"--", "-q", "--frame", "a"}, {"-q", "--frame", "a"}, ""},
        FormCase{"dash_is_operand", {"-", "-q"}, {"-"}, "quiet=;"},
        FormCase{"repeated_in_order", {"-f1", "-f", "2"}, {}, "frame=1;frame=2;"}));

// Help is not in the options table, so the reader knows it by itself, also within a cluster. After
// "--" it is an operand like anything else.
TEST(CommandLine, HelpAnywhere) {
    EXPECT_TRUE(read({"a.3ds", "--frame", "5", "-h"}).help);
    EXPECT_TRUE(read({"-qh"}).help);
    EXPECT_FALSE(read({"--", "--help"}).help);
}

TEST(CommandLine, ErrorsNameTheOption) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // "--fram" is refused although it could only be short for a frame option: abbreviations are
    // not taken. In "-qz" the message names the letter at fault and not the cluster, and a missing
    // value is reported under the spelling used, "-o" or "--frame".
    for (const Case& c : std::vector<Case>{{{"--fram", "1"}, "render takes no option '--fram'"},
                                           {{"-z"}, "render takes no option '-z'"},
                                           {{"-qz"}, "render takes no option '-z'"},
                                           {{"--quiet=1"}, "--quiet takes no value"},
                                           {{"a", "--frame"}, "--frame needs N"},
                                           {{"-o"}, "-o needs OUT"}}) {
        const Read r = read(c.args);
        EXPECT_FALSE(r.ok) << c.message;
        // The whole of stderr is compared, so there must be one message and one hint and nothing
        // more.
        EXPECT_EQ(r.err,
                  std::string("scenetool: ") + c.message + "\nTry 'scenetool render --help'.\n");
    }
}

TEST(Numbers, OneNotationWhole) {
    double v = 0;
    for (const char* good : {"12", "-0.5", "1e3", "100.25"})
        EXPECT_TRUE(scenetool::parse_number(good, &v)) << good;
    // Several of these would get through a plain strtod, which skips leading blanks and takes a
    // plus sign, hexadecimal, nan and inf. 1e999 is well formed but beyond the range of a double.
    for (const char* bad : {"", " 1", "1 ", "+1", "0x10", "1,5", "nan", "inf", "1e999"})
        EXPECT_FALSE(scenetool::parse_number(bad, &v)) << bad;
    int64_t w = 0;
    // The lowest 64-bit value has no positive counterpart, so it must not be read as a positive
    // number and then negated. The next text is one above the highest value.
    EXPECT_TRUE(scenetool::parse_whole("-9223372036854775808", &w));
    EXPECT_FALSE(scenetool::parse_whole("9223372036854775808", &w));
    EXPECT_FALSE(scenetool::parse_whole("1.0", &w));
}

// --frames A:B:STEP: the frames named, the last one included also where the
// step is not exact in binary, and a bound on their number.
TEST(FrameSteps, CountsAndBounds) {
    struct Case {
        const char* text;
        int64_t count;  // 0: refused
        double last;
    };
    // Both ends count: "0:10:3" names 0, 3, 6 and 9. In doubles 0.3 / 0.1 comes out just below 3,
    // and rounding it down would lose the last frame. The bound is 1000000 frames, so "0:999999"
    // is the longest accepted with step 1; the larger ends would also overflow a 32-bit count.
    for (const Case& c : std::vector<Case>{{"0:100", 101, 100},
                                           {"10:30:10", 3, 30},
                                           {"0:0.3:0.1", 4, 0.3},
                                           {"0:10:3", 4, 9},
                                           {"5:5", 1, 5},
                                           {"0:999999", 1000000, 999999},
                                           {"0:1000000", 0, 0},
                                           {"0:2147483647", 0, 0},
                                           {"0:4294967295:0.001", 0, 0},
                                           {"5:1", 0, 0},
                                           {"0:1:0", 0, 0},
                                           {"0:1:-1", 0, 0},
                                           {"0", 0, 0},
                                           {"0:1:2:3", 0, 0}}) {
        std::vector<std::string> args{"--frames", c.text};
        std::vector<char*> argv{args[0].data(), args[1].data()};
        CommandLine line("render", options);
        // The command line takes any text as the value, so a refusal can only come from
        // parse_frame_steps.
        ASSERT_TRUE(line.parse(2, argv.data()));
        scenetool::FrameSteps steps;
        // Refused cases may print an error; it is caught and dropped to keep the test output
        // readable.
        testing::internal::CaptureStderr();
        const bool ok = scenetool::parse_frame_steps(line, "frames", true, &steps);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.count > 0) << c.text;
        if (!ok || !c.count) continue;
        EXPECT_EQ(steps.count, c.count) << c.text;
        // The comparison allows a few units in the last place, since 3 * 0.1 is not exactly 0.3 in
        // doubles.
        EXPECT_DOUBLE_EQ(steps.at(steps.count - 1), c.last) << c.text;
    }
}

}  // namespace
