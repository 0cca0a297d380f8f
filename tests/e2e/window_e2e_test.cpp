// The show in its window under a private X server: the window's own keys, a
// window destroyed by another client, and the real clock against the virtual
// one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo_run.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

namespace {

const std::string farewell = "You have just enjoyed (ya right!) Kelpo first product!\nCya!";

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool have(const char* program) {
    // Appended piece by piece: GCC 12 misjudges the temporaries of a chain of +.
    std::string command = "command -v ";
    command += program;
    command += " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

class WindowE2e : public ::testing::Test {
protected:
    static void SetUpTestSuite() { xvfb = new VirtualDisplay("1280x1024x24"); }
    static void TearDownTestSuite() {
        delete xvfb;
        xvfb = nullptr;
    }

    void SetUp() override {
        if (!xvfb->use()) GTEST_SKIP() << "Xvfb could not be started";
        // SDL's video loads libraries that keep what they allocated until they
        // are unloaded at its end: in the sanitizer build the leak checker would
        // blame them on the show.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }

    void TearDown() override { unsetenv("DISPLAY"); }

    static VirtualDisplay* xvfb;
};
VirtualDisplay* WindowE2e::xvfb = nullptr;

// The start of a test's script: the show in the background with its trace,
// its standard output into `out`, and `$w` its window, focused, once the show
// waits in its first fade. xdotool gives up at the first X error, which a
// window vanishing during its search raises: the search is asked again until
// the show's window is there (up to 60 s).
std::string start_show(const fs::path& trace, const std::string& out) {
    return "\"" + std::string(KELPO_DEMO_PATH) + "\" --trace '" + trace.string() + "' >'" + out +
           "' 2>/dev/null &\n"
           "pid=$!\n"
           "for i in $(seq 1200); do w=$(xdotool search --onlyvisible --name '^KELPO$' "
           "2>/dev/null | head -n 1); [ -n \"$w\" ] && break; sleep 0.05; done\n"
           "for i in $(seq 100); do grep -q delay '" +
           trace.string() +
           "' 2>/dev/null && break; sleep 0.05; done\n"
           "xdotool windowfocus --sync \"$w\"\n";
}

// Alt+Enter, F11 and F12 do their thing in the window and leave no key in the
// show, while an ordinary key still gets there; `xdotool windowclose` then ends
// the show as its close button does.
TEST_F(WindowE2e, TheWindowsKeysStayWithItAndAClosingFromOutsideEndsTheShow) {
    if (!have("xdotool")) GTEST_SKIP() << "no xdotool";
    TempDir dir("window-e2e");
    fs::path trace = dir.path() / "trace.txt", out = dir.path() / "out.txt";
    // Keys go to the focused window through XTEST, as typed keys do. The window
    // is ready for them once the show waits in its first fade.
    std::string script = start_show(trace, out.string()) +
                         "xdotool key a\n"
                         "xdotool key alt+Return; sleep 0.2; xdotool key alt+Return\n"
                         "xdotool key F11; sleep 0.2; xdotool key F11 F12\n"
                         "sleep 0.3\n"
                         "xdotool windowclose \"$w\"\n"
                         "wait $pid\n"
                         "echo \"status $?\"\n";
    DemoRun run = run_demo({"-c", script}, dir.path(), -1, "/bin/sh");
    EXPECT_EQ(run.out, "status 0\n") << run.err;
    EXPECT_TRUE(ends_with(read_file(out), "\n" + farewell)) << read_file(out);

    std::vector<std::string> keys;
    for (const TraceEvent& e : read_trace(trace))
        if (e.event.rfind("key ", 0) == 0) keys.push_back(e.event);
    // "a" down and up, then the close: Escape (its break is never read).
    EXPECT_EQ(keys, (std::vector<std::string>{"key 1e", "key 9e", "key 01"}));
    std::vector<TraceEvent> events = read_trace(trace);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, "exit 0");
    int shots = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        shots += e.path().extension() == ".png";
    EXPECT_EQ(shots, 1);  // F12's screenshot
}

// On an X server without a window manager (this one), Alt+Enter and F11 put
// the window over the whole screen and back where it was: SDL's fullscreen,
// which nobody there answers, left the window at its size with the picture
// drawn for the screen's, a cropped zoom of its top left, for good.
TEST_F(WindowE2e, FullscreenWithoutAWindowManagerCoversTheScreenAndComesBack) {
    if (!have("xdotool") || !have("xwininfo")) GTEST_SKIP() << "no xdotool or xwininfo";
    TempDir dir("window-fullscreen");
    fs::path trace = dir.path() / "trace.txt";
    // Prints the window's place and size each time it reaches the one awaited.
    std::string script =
        start_show(trace, "/dev/null") +
        "geometry() { xwininfo -id \"$w\" | awk '/Absolute upper-left X/{x=$NF} "
        "/Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x, y, w, h}'; }\n"
        "await() { for i in $(seq 200); do [ \"$(geometry)\" = \"$1\" ] && break; sleep 0.02; "
        "done; geometry; }\n"
        "windowed=$(geometry); echo \"$windowed\"\n"
        "xdotool key alt+Return; await '0 0 1280 1024'\n"
        "xdotool key alt+Return; await \"$windowed\"\n"
        "xdotool key F11; await '0 0 1280 1024'\n"
        "xdotool key F11; await \"$windowed\"\n"
        "xdotool windowclose \"$w\"\n"
        "wait $pid\n"
        "echo \"status $?\"\n";
    DemoRun run = run_demo({"-c", script}, dir.path(), -1, "/bin/sh");
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = run.out.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(run.out.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 6u) << run.out << run.err;
    const std::string windowed = lines[0];
    EXPECT_NE(windowed, "0 0 1280 1024");
    EXPECT_EQ(lines[1], "0 0 1280 1024") << "Alt+Enter";
    EXPECT_EQ(lines[2], windowed) << "Alt+Enter again";
    EXPECT_EQ(lines[3], "0 0 1280 1024") << "F11";
    EXPECT_EQ(lines[4], windowed) << "F11 again";
    EXPECT_EQ(lines[5], "status 0");
}

// The window's show keeps the virtual clock's timeline through the logos, the
// credit pictures, where a clock that let each of the hundreds of waits end a
// little late fell ever further behind (by some 50 ms at 25 s), and into the
// first 3D pass, whose frames the period PC holds for several refreshes: the same
// events, the later ones no later than the first. A single event may be late by
// the show's work before it, more so on a machine shared with other tests, so
// the drift is measured on medians and single events are only held to a bound.
// The show's end is the music stopping; closing the sound device (which lets
// its last buffers play out) and the window after it take what they take.
TEST_F(WindowE2e, TheRealClockKeepsTheVirtualTimeline) {
    TempDir dir("window-timing");
    fs::path window = dir.path() / "window.txt", headless = dir.path() / "headless.txt";
    // Escape in the first 3D pass, in the middle of the two seconds of its first
    // flash: far from any frame's edge, so that a window run a little late still
    // sees it at the same moment of the show.
    const std::string keys = "35360:esc";
    DemoRun v =
        run_demo({"--headless", "--keys", keys, "--trace", headless.string()}, build_data_dir());
    DemoRun w = run_demo({"--keys", keys, "--trace", window.string()}, build_data_dir());
    ASSERT_EQ(v.status, 0);
    ASSERT_EQ(w.status, 0) << w.err;
    std::vector<TraceEvent> a = read_trace(headless), b = read_trace(window);
    ASSERT_EQ(a.size(), b.size());
    size_t end = find_event(a, "music stop");
    ASSERT_LT(end, a.size());
    ASSERT_GT(end, 1000u);
    std::vector<int64_t> lateness;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].event, b[i].event) << "line " << i + 1;
        if (i > end) continue;
        int64_t d = b[i].ms - a[i].ms;
        lateness.push_back(d);
        EXPECT_LE(std::abs(d), 100) << "line " << i + 1 << ": " << a[i].event << " at " << b[i].ms
                                    << " ms, virtual " << a[i].ms << " ms";
    }
    auto median = [](std::vector<int64_t> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    int64_t first = median({lateness.begin(), lateness.begin() + 200});
    int64_t last = median({lateness.end() - 200, lateness.end()});
    EXPECT_LE(std::abs(first), 14) << "a refresh is 14.3 ms";
    EXPECT_LE(std::abs(last - first), 14) << "first " << first << " ms, last " << last << " ms";
}

}  // namespace
