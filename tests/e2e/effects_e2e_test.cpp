// The show's picture effects seen from outside: whole headless runs of bin/demo,
// their traces and a few of their frames.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

struct Event {
    int64_t ms;
    std::string text;
};

fs::path bin_dir() { return fs::canonical("/proc/self/exe").parent_path(); }

fs::path temp_path(const std::string& stem) {
    return fs::temp_directory_path() / (stem + "-" + std::to_string(getpid()));
}

// Runs bin/demo headless in `cwd` with `args`, its console output into `out`.
// Returns the exit status.
int run_demo(const fs::path& cwd, const std::string& args, const fs::path& out) {
    const std::string command = "cd '" + cwd.string() + "' && '" + (bin_dir() / "demo").string() +
                                "' --headless " + args + " > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<Event> read_trace(const fs::path& path) {
    std::vector<Event> events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        events.push_back({std::stoll(line.substr(0, space)), line.substr(space + 1)});
    }
    return events;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Index of the first event at or after `from` that starts with `prefix`; the
// trace's size when there is none.
size_t find_event(const std::vector<Event>& events, const std::string& prefix, size_t from = 0) {
    for (size_t i = from; i < events.size(); ++i)
        if (starts_with(events[i].text, prefix)) return i;
    return events.size();
}

int count_in(const std::vector<Event>& events, size_t from, size_t to, const std::string& text) {
    int n = 0;
    for (size_t i = from; i < to && i < events.size(); ++i)
        if (events[i].text == text) ++n;
    return n;
}

// Frames of a waving fade: each is shown and followed by its 30 ms delay.
int wave_frames_in(const std::vector<Event>& events, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from; i + 1 < to && i + 1 < events.size(); ++i)
        if (events[i].text == "show" && events[i + 1].text == "delay 30") ++n;
    return n;
}

// The row steps of the tunnel's four phases: up to 15, down to -15, twice.
std::vector<int> tunnel_row_steps() {
    std::vector<int> steps;
    for (int phase = 0; phase < 2; ++phase) {
        for (int s = 1; s <= 15; ++s) steps.push_back(s);
        for (int s = 15; s >= -15; --s) steps.push_back(s);
    }
    return steps;
}

class ShowRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        trace_path = new fs::path(temp_path("effects-e2e-trace"));
        const fs::path out = temp_path("effects-e2e-out");
        status = run_demo(bin_dir(), "--trace '" + trace_path->string() + "'", out);
        console = new std::string(read_file(out));
        events = new std::vector<Event>(read_trace(*trace_path));
        fs::remove(out);
        fs::remove(*trace_path);
    }
    static void TearDownTestSuite() {
        delete trace_path;
        delete console;
        delete events;
    }
    static inline fs::path* trace_path = nullptr;
    static inline std::string* console = nullptr;
    static inline std::vector<Event>* events = nullptr;
    static inline int status = -1;
};

TEST_F(ShowRun, CreditPicturesEachWaveInAndOut) {
    ASSERT_EQ(status, 0) << *console;
    const std::vector<Event>& e = *events;
    size_t at = 0;
    for (const char* name : {"O-CRD1.GIF", "O-CRD2.GIF", "O-CRD3.GIF"}) {
        SCOPED_TRACE(name);
        const size_t open = find_event(e, std::string("open TEXTURE\\") + name + " ok", at);
        ASSERT_LT(open, e.size());
        const size_t fade_in = find_event(e, "wave_fade 30 10", open);
        const size_t fade_out = find_event(e, "wave_fade 30 10", fade_in + 1);
        const size_t next = find_event(e, "open ", fade_out);
        ASSERT_LT(next, e.size());
        // The picture goes up on a black palette, then fades in and out waving.
        EXPECT_EQ(count_in(e, open, fade_in, "show"), 1);
        EXPECT_EQ(count_in(e, fade_in, fade_out, "show"), 64);
        EXPECT_EQ(wave_frames_in(e, fade_in, fade_out), 64);
        EXPECT_EQ(wave_frames_in(e, fade_out, next), 64);
        at = next;
    }
}

TEST_F(ShowRun, TunnelRunsItsFourPhasesThroughTheMask) {
    ASSERT_EQ(status, 0) << *console;
    const std::vector<Event>& e = *events;
    const size_t flash = find_event(e, "open TEXTURE\\A.GIF ok", find_event(e, "open TEXTURE\\O-CRD3.GIF"));
    const size_t texture = find_event(e, "open TEXTURE\\TON2.gif ok", flash);
    const size_t mask = find_event(e, "open TEXTURE\\TON.GIF ok", texture);
    const size_t credits = find_event(e, "credits_scroll", mask);
    ASSERT_LT(credits, e.size());

    std::vector<size_t> calls;
    for (size_t i = mask; i < credits; ++i)
        if (starts_with(e[i].text, "tunnel_run ")) calls.push_back(i);
    const std::vector<int> steps = tunnel_row_steps();
    ASSERT_EQ(calls.size(), steps.size());
    for (size_t c = 0; c < calls.size(); ++c) {
        EXPECT_EQ(e[calls[c]].text, "tunnel_run 2 " + std::to_string(steps[c]) + " 30");
        const size_t end = c + 1 < calls.size() ? calls[c + 1] : credits;
        EXPECT_EQ(count_in(e, calls[c], end, "show"), 31) << "call " << c;
    }
    EXPECT_EQ(count_in(e, calls.front(), credits, "show"), 2852);
}

TEST_F(ShowRun, CreditsScrollThenTheLastWaitAndTheFarewell) {
    ASSERT_EQ(status, 0) << *console;
    const std::vector<Event>& e = *events;
    const size_t credits = find_event(e, "credits_scroll");
    const size_t wait = find_event(e, "delay 3000", credits);
    ASSERT_LT(wait, e.size());
    EXPECT_EQ(count_in(e, credits, wait, "show"), 1101);
    EXPECT_EQ(count_in(e, credits, wait, "open TEXTURE\\CREDITS.GIF ok"), 1101);
    EXPECT_EQ(count_in(e, credits, wait, "delay 5"), 1101);
    // Nothing is shown between the wait and the switch back to text mode.
    const size_t text_mode = find_event(e, "mode 3", wait);
    ASSERT_LT(text_mode, e.size());
    EXPECT_EQ(count_in(e, wait, text_mode, "show"), 0);
    EXPECT_EQ(e.back().text, "exit 0");
    EXPECT_NE(console->find("Sorry for the spelling mistakes, we are israelis after allCya!"),
              std::string::npos);
}

// The show's data directory without the tunnel's mask picture.
class MissingMask : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp_path("effects-e2e-nomask");
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(bin_dir())) {
            if (!entry.is_regular_file()) continue;
            const fs::path relative = fs::relative(entry.path(), bin_dir());
            std::string upper = relative.string();
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (upper == "TEXTURE/TON.GIF") continue;
            // Only the show's data: executables stay behind.
            if ((entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none) continue;
            fs::create_directories((dir / relative).parent_path());
            fs::create_symlink(entry.path(), dir / relative);
        }
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    int colours(int first_row, int last_row) const {
        std::set<uint32_t> seen;
        for (int y = first_row; y <= last_row; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &rgb[3 * (y * width + x)];
                seen.insert(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
            }
        return static_cast<int>(seen.size());
    }
};

Frame load_png(const fs::path& path) {
    Frame f;
    int channels = 0;
    uint8_t* data = stbi_load(path.c_str(), &f.width, &f.height, &channels, 3);
    if (data) {
        f.rgb.assign(data, data + 3 * f.width * f.height);
        stbi_image_free(data);
    }
    return f;
}

TEST_F(MissingMask, HolelessPhasesShowColourZeroThenTheTunnelFillsTheScreen) {
    const fs::path trace = dir / "trace.txt";
    const fs::path out = dir / "out.txt";
    ASSERT_EQ(run_demo(dir, "--trace '" + trace.string() + "'", out), 0) << read_file(out);
    const std::vector<Event> e = read_trace(trace);
    const size_t mask = find_event(e, "open TEXTURE\\TON.GIF missing");
    ASSERT_LT(mask, e.size());
    std::vector<size_t> calls;
    for (size_t i = mask; i < e.size(); ++i)
        if (starts_with(e[i].text, "tunnel_run ")) calls.push_back(i);
    ASSERT_EQ(calls.size(), 92u);

    // Frames from the middle of phase 2 to the middle of phase 3 (which starts
    // with call 46), then Escape: the rest of the show is not needed.
    const int64_t from = e[calls[40]].ms;
    const int64_t phase3 = e[calls[46]].ms;
    const int64_t to = e[calls[52]].ms;
    const fs::path frames = dir / "frames";
    const std::string args = "--square-pixels --frames '" + frames.string() + "' --frames-from " +
                             std::to_string(from) + " --frames-to " + std::to_string(to) +
                             " --keys " + std::to_string(to + 1) + ":esc";
    ASSERT_EQ(run_demo(dir, args, out), 0) << read_file(out);

    const double refresh_ms = 1000.0 / 70.086;
    int before = 0, after = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(frames)) {
        const double ms = std::stoll(entry.path().stem().string()) * refresh_ms;
        const Frame f = load_png(entry.path());
        ASSERT_EQ(f.width, 320);
        ASSERT_EQ(f.height, 200);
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
    EXPECT_GT(before, 100);
    EXPECT_GT(after, 100);
}

}  // namespace
