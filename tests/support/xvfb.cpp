// A virtual X server started for a test and stopped with it.
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

VirtualDisplay::VirtualDisplay(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Xvfb picks a free display number and writes it on descriptor 3. Without
    // -noreset it resets when its last client leaves, and refuses the next
    // test's program while it does.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-noreset", "-nolisten",
                          "tcp",  "-screen",    "0", screen,     nullptr};
    if (posix_spawnp(&server_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ))
        server_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server writes the number and its newline in two writes, and ends
    // with a fatal error when the second one finds the pipe closed: read up to
    // the newline before closing.
    char number[16] = {};
    size_t n = 0;
    while (n < sizeof number - 1 && !std::memchr(number, '\n', n)) {
        ssize_t got = read(fds[0], number + n, sizeof number - 1 - n);
        if (got <= 0) break;
        n += size_t(got);
    }
    close(fds[0]);
    if (server_ && n > 0) {
        char name[24];
        std::snprintf(name, sizeof name, ":%.*s", static_cast<int>(std::strcspn(number, "\n")),
                      number);
        display_ = name;
    }
}

bool VirtualDisplay::use() const {
    if (display_.empty()) return false;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}

VirtualDisplay::~VirtualDisplay() {
    if (!server_) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
}
