// The show's keyboard handler: the table of held keys, the handler it replaces,
// and the Escape exit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo/keyboard.h"
#include "demo/music.h"
#include "display/display.h"
#include "platform/keyboard.h"
#include "platform/keyboard_controller.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/trace_file.h"
#include "platform/vga.h"
#include "tests/platform/music_support.h"
#include "tests/support/files.h"

namespace {

// Feeds raw keyboard bytes to the installed handler and checks the outcome in the key table, the
// video memory and, for Escape, the files a child process leaves. The fixture resets the platform
// and clears the global key_down before each test, so no held key carries over. Tests install the
// handler before sending bytes and remove it afterwards, except for Escape, where the program's
// exit has to put the old routine back.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        platform::reset();
        std::fill(std::begin(key_down), std::end(key_down), 0);
    }
    void TearDown() override { platform::reset(); }
};

void bios_routine() {}

// Where the Escape test's child notes, as it exits, whether the routine it
// replaced is back in place.
std::filesystem::path* restored_note = nullptr;
// atexit takes a function without arguments, so the path comes through restored_note. The file is
// created only when the routine is back in place.
void note_restored() {
    if (keyboard::handler() == bios_routine) std::ofstream(*restored_note) << "restored";
}

TEST_F(Keyboard, InstallKeepsTheRoutineItReplacesAndRemovePutsItBack) {
    keyboard::set_handler(bios_routine);
    keyboard_install();
    EXPECT_EQ(keyboard::handler(), keyboard_handler);
    keyboard_remove();
    EXPECT_EQ(keyboard::handler(), bios_routine);
}

struct KeyCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<int> held;  // scan codes held afterwards
};

// A release is the press code with the top bit set: 0x1E goes down, 0x9E (0x1E + 0x80) comes up.
// The press of Escape, 0x01, has no row because it would end the test program.
const KeyCase key_cases[] = {
    {"a key goes down", {0x1E}, {0x1E}},
    {"and up again", {0x1E, 0x9E}, {}},
    {"two keys, one released", {0x1E, 0x39, 0x9E}, {0x39}},
    {"a release without a press", {0xB9}, {}},
    // Extended keys: 0xE0 reads as the release of 0x60, then the key's own code.
    {"cursor up", {0xE0, 0x48}, {0x48}},
    {"cursor up and up again", {0xE0, 0x48, 0xE0, 0xC8}, {}},
    {"0xE0 clears 0x60", {0x60, 0xE0}, {}},
    {"escape released only", {0x81}, {}},
};

TEST_F(Keyboard, TheTableFollowsPressesAndReleases) {
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(c.what);
        // Keys a row leaves held, such as 0x1E in the first, would otherwise count in the next.
        std::fill(std::begin(key_down), std::end(key_down), 0);
        keyboard_install();
        for (uint8_t b : c.bytes) keyboard::receive(b);
        keyboard_remove();
        std::vector<int> held;
        // Codes are collected in ascending order, so a row's held list has to be ascending too.
        for (int code = 0; code < 128; ++code)
            if (key_down[code]) held.push_back(code);
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(vga::mode(), 0x03);  // nothing else happened
    }
}

TEST_F(Keyboard, KeysDoNothingToTheScreen) {
    display_init();
    // Taken after display_init, so that the mode change is not mistaken for the effect of a key.
    std::vector<uint8_t> before(vga::video_memory(), vga::video_memory() + vga::video_bytes);
    keyboard_install();
    for (int round = 0; round < 50; ++round)
        for (uint8_t b : {0x1C, 0x9C, 0x39, 0xB9, 0xE0, 0x48, 0xE0, 0xC8, 0x3B, 0xBB})
            keyboard::receive(b);
    keyboard_remove();
    EXPECT_EQ(vga::mode(), 0x13);
    EXPECT_EQ(std::vector<uint8_t>(vga::video_memory(), vga::video_memory() + vga::video_bytes),
              before);
}

// Escape going down ends the program at once, from inside the interrupt: text
// mode, the previous routine back, the music stopped, the two farewell lines, 0.
TEST_F(Keyboard, EscapeEndsTheShowOnItsPress) {
    TempDir dir;
    std::filesystem::path console = dir.path() / "console.txt";
    std::filesystem::path trace_file = dir.path() / "trace.txt";
    std::filesystem::path restored = dir.path() / "restored.txt";
    restored_note = &restored;
    // The statement runs in a child process, which leaves its results in files for the parent to
    // read. Functions given to atexit run in reverse order, so note_restored, registered before
    // the music and keyboard start, runs after any that those register.
    EXPECT_EXIT(
        {
            std::freopen(console.c_str(), "w", stdout);
            std::string problem;
            platform::trace_open(trace_file.string(), &problem);
            std::atexit(note_restored);
            music_start("demo.s3m", 's');
            keyboard::set_handler(bios_routine);
            keyboard_install();
            display_init();
            keyboard::receive(0x1E);
            keyboard::receive(0x01);
            std::fputs("not reached", stdout);
            std::fflush(stdout);
        },
        testing::ExitedWithCode(0), "");
    std::string said = read_file(console);
    const std::string farewell = "You have just enjoyed (ya right!) Kelpo first product!\nCya!";
    // Guards the subtraction below, which would wrap around on shorter output and make substr
    // throw.
    ASSERT_GE(said.size(), farewell.size());
    EXPECT_EQ(said.substr(said.size() - farewell.size()), farewell);
    EXPECT_EQ(said.find("not reached"), std::string::npos);
    EXPECT_EQ(said.find("BTW"), std::string::npos);
    EXPECT_EQ(read_file(restored), "restored");
    std::vector<std::string> events;
    std::istringstream lines(read_file(trace_file));
    // Each line loses its first field, up to the space; without a space npos + 1 is 0 and the line
    // is kept whole.
    for (std::string line; std::getline(lines, line);)
        events.push_back(line.substr(line.find(' ') + 1));
    EXPECT_TRUE(in_order(events, {"mode 13", "key 1e", "key 01", "mode 3", "music stop demo.s3m",
                                  "music close", "exit 0"}));
}

}  // namespace
