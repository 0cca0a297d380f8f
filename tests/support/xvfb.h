// tests/support/xvfb.h: a virtual X server of the test's own, so that window
// tests run the same with or without a display.
#pragma once
#include <sys/types.h>

#include <string>

class VirtualDisplay {
public:
    // Starts Xvfb with one screen of `screen` ("1280x1024x24"); display() is
    // empty when it could not be started.
    explicit VirtualDisplay(const char* screen);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& display() const { return display_; }  // ":N"
    // Points this process and the programs it starts at the server, with SDL's
    // silent sound driver (window tests play no sound); false when there is no
    // server.
    bool use() const;

private:
    pid_t server_ = 0;
    std::string display_;
};
