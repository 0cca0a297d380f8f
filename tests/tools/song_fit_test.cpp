// The tune against the show: the times the song is fitted to are the times at
// which a default headless run of bin/demo begins its segments. When the show's
// pacing changes, this is where it shows, with the numbers to refit to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/music/song.h"

namespace fs = std::filesystem;

namespace {

// Runs the demo headless, reads its trace back as timed events, and reduces them to the
// millisecond at which each named segment opens. The test then looks up every cue of the song in
// that map by segment name and requires the same millisecond, with no tolerance. The segment keys
// built here must therefore match the cues' names exactly.
struct Event {
    int ms;
    std::string what;
};

std::vector<Event> headless_trace() {
    fs::path file = fs::temp_directory_path() / ("song-fit-" + std::to_string(getpid()) + ".txt");
    std::ostringstream command;
    command << "'" << KELPO_DEMO_PATH << "' --headless --trace '" << file.string()
            << "' >/dev/null";
    std::vector<Event> out;
    // A failed run yields an empty trace, hence an empty map, which the test reports before
    // comparing any cue.
    if (std::system(command.str().c_str()) != 0) return out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Event e;
        // Skipping the blanks after the number makes the text start at the event's first word,
        // which the exact and prefix matches below rely on.
        words >> e.ms >> std::ws;
        std::getline(words, e.what);
        out.push_back(e);
    }
    fs::remove(file);
    return out;
}

// When each segment of the show begins, by the events that open it.
std::map<std::string, int> segment_starts(const std::vector<Event>& trace) {
    std::map<std::string, int> at;
    int wave_fades = 0, tunnel_runs = 0;
    bool second_logo_loaded = false, after_3d = false, scrolled = false;
    for (const Event& e : trace) {
        if (e.what == "music play demo.s3m") at["logo 1"] = e.ms;
        if (e.what.find("O-BRAX.GIF") != std::string::npos) second_logo_loaded = true;
        // Only the first show after the load counts; later ones must not move the start.
        if (e.what == "show" && second_logo_loaded && !at.count("logo 2")) at["logo 2"] = e.ms;
        // Every odd fade opens a picture: the third leaves the counter at 3, and 3 / 2 + 1 names
        // picture 2.
        if (e.what.rfind("wave_fade", 0) == 0 && wave_fades++ % 2 == 0)
            at["credit picture " + std::to_string(wave_fades / 2 + 1)] = e.ms;
        if (e.what.rfind("scene_pass 0", 0) == 0) at["3D passes 0 and 1"] = e.ms;
        if (e.what.rfind("scene_pass 2", 0) == 0) at["3D pass 2"] = e.ms, after_3d = true;
        if (after_3d && e.what.find("A.GIF") != std::string::npos && !at.count("flash"))
            at["flash"] = e.ms;
        if (e.what.rfind("tunnel_run", 0) == 0) {
            ++tunnel_runs;
            // Phases are told apart only by how many tunnel runs came before, so the 16th run
            // opens phase 2.
            for (auto [first_run, phase] : {std::pair{1, "1"}, {16, "2"}, {47, "3"}, {62, "4"}})
                if (tunnel_runs == first_run) at[std::string("tunnel ") + phase] = e.ms;
        }
        if (e.what == "credits_scroll") at["credits scroll"] = e.ms, scrolled = true;
        if (scrolled && e.what == "delay 3000") at["last chord"] = e.ms;
        if (e.what == "music stop demo.s3m") at["music stop"] = e.ms;
    }
    return at;
}

TEST(SongFit, TheCuesAreWhereTheShowsSegmentsBegin) {
    std::map<std::string, int> at = segment_starts(headless_trace());
    ASSERT_FALSE(at.empty()) << "bin/demo did not run";
    for (const song::Cue& c : song::cues()) {
        ASSERT_TRUE(at.count(c.segment)) << c.segment << " is not in the trace";
        EXPECT_EQ(c.show_ms, at[c.segment]) << c.segment;
    }
    EXPECT_EQ(song::music_stop_ms(), at["music stop"]);
}

}  // namespace
