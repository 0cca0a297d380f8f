// platform/quiet_stderr.h: keeps libraries' own diagnostics off the terminal.
//
// Sound libraries print lines of their own to standard error while they look for
// a device (ALSA on a machine without a sound card prints several). While a
// QuietStderr lives, file descriptor 2 goes to /dev/null; the program reports
// what matters itself, in one line.
#pragma once

namespace platform {

class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace platform
