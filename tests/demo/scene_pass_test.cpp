// The 3D pass's own Escape poll: when the pass, not the keyboard handler, sees
// the key, the program ends in text mode with the scene freed and everything of
// the show released.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo/music.h"
#include "demo/scene_pass.h"
#include "platform/keyboard_controller.h"
#include "platform/system.h"
#include "render/render.h"
#include "tests/support/files.h"
#include "tests/support/trace.h"

namespace fs = std::filesystem;

namespace {

// The show up to its first pass without a keyboard handler, so that the make code
// of Escape stays in the controller's port for the pass to read.
void escape_in_first_pass(const std::string& out, const std::string& trace) {
    std::freopen(out.c_str(), "w", stdout);
    std::string program = "render_tests", headless = "--headless", trace_option = "--trace";
    std::string trace_file = trace;
    char* argv[] = {program.data(), headless.data(), trace_option.data(), trace_file.data(),
                    nullptr};
    platform::init(4, argv);
    music_start("demo.s3m", 's');
    setup_demo_scene();
    keyboard::receive(1);
    pass_mode = 0;
    play_scene_pass(0, 100);
}

TEST(ScenePassDeathTest, EscapeOnThePortEndsTheShowWithTheSceneFreed) {
    const fs::path dir = fs::temp_directory_path() / ("scene-pass-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string out = (dir / "out").string(), trace = (dir / "trace").string();
    EXPECT_EXIT(escape_in_first_pass(out, trace), ::testing::ExitedWithCode(0), "");

    const std::string text = read_file(out);
    const std::string freed = "freeing world\nfreeing motion\nOK!\n";
    ASSERT_GE(text.size(), freed.size());
    EXPECT_EQ(text.substr(text.size() - freed.size()), freed);

    const std::vector<std::string> events = trace_events(trace);
    const auto pass = std::find(events.begin(), events.end(), "scene_pass 0 0 100");
    ASSERT_NE(pass, events.end());
    EXPECT_EQ(std::count(pass, events.end(), "show"), 0);  // stopped before its first frame
    EXPECT_NE(std::find(pass, events.end(), "mode 3"), events.end());
    EXPECT_EQ(events.back(), "exit 0");
    fs::remove_all(dir);
}

}  // namespace
