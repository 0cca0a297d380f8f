// The window back end under a virtual X server: keys as scan codes, the
// screenshot key and the close button.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "tests/support/xvfb.h"

// SDL's video opens D-Bus, whose library keeps what it allocated until the process
// ends and is unloaded by SDL_Quit: in the sanitizer build the leak checker would
// blame it on the test. Present only in that build.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

struct LibraryAllocations {
    LibraryAllocations() {
        if (__lsan_disable) __lsan_disable();
    }
    ~LibraryAllocations() {
        if (__lsan_enable) __lsan_enable();
    }
};

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> received;
void record_byte() { received.push_back(keyboard::read_data_port()); }

class Window : public ::testing::Test {
protected:
    // A display of our own, so that the test runs the same with or without one.
    static void SetUpTestSuite() { xvfb = new VirtualDisplay("1024x768x24"); }
    static void TearDownTestSuite() {
        delete xvfb;
        xvfb = nullptr;
    }

    void SetUp() override {
        if (!xvfb->use()) GTEST_SKIP() << "Xvfb could not be started";
        cwd = fs::current_path();
        dir = fs::temp_directory_path() / ("window-test-" + std::to_string(getpid()));
        fs::create_directories(dir);
        fs::current_path(dir);
        std::string program = "demo";
        char* argv[] = {program.data(), nullptr};
        LibraryAllocations outside_the_check;
        platform::init(1, argv);
        received.clear();
        keyboard::set_handler(record_byte);
    }

    void TearDown() override {
        if (xvfb->display().empty()) return;
        LibraryAllocations outside_the_check;
        platform::reset();
        fs::current_path(cwd);
        fs::remove_all(dir);
    }

    static void push_key(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

    static VirtualDisplay* xvfb;
    fs::path cwd, dir;
};
VirtualDisplay* Window::xvfb = nullptr;

TEST_F(Window, KeysReachTheHandlerAsSetOneScanCodes) {
    EXPECT_FALSE(platform::virtual_clock());
    push_key(SDL_KEYDOWN, SDL_SCANCODE_A);
    push_key(SDL_KEYUP, SDL_SCANCODE_A);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT);
    push_key(SDL_KEYUP, SDL_SCANCODE_RIGHT);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    platform::delay_ms(20);
    EXPECT_EQ(received, (std::vector<uint8_t>{0x1E, 0x9E, 0xE0, 0x4D, 0xE0, 0xCD, 0x01}));
}

TEST_F(Window, TheWindowsOwnKeysStayWithTheWindow) {
    push_key(SDL_KEYDOWN, SDL_SCANCODE_F12);
    push_key(SDL_KEYUP, SDL_SCANCODE_F12);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);  // and back
    platform::delay_ms(20);
    EXPECT_TRUE(received.empty());
    int shots = 0;
    for (const auto& e : fs::directory_iterator(dir)) shots += e.path().extension() == ".png";
    EXPECT_EQ(shots, 1);
}

TEST_F(Window, TheCloseButtonIsEscapeForTheShow) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    platform::delay_ms(20);
    EXPECT_EQ(received, (std::vector<uint8_t>{0x01, 0x81}));
}

}  // namespace
