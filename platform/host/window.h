// platform/host/window.h: the window back end's picture and input, through SDL2.
//
// Each display refresh is presented as it comes (on the real clock, the latest
// one when the show was busy), nearest-neighbour scaled into the window in the
// CRT's 4:3 shape. The window's keys reach the keyboard as set-1 scan codes;
// Alt+Enter and F11 toggle fullscreen, F12 saves a screenshot, and the close
// button asks the show to end.
#pragma once
#include <string>

#include "platform/options.h"

namespace platform {

// False with `problem` when no window can be opened (no display).
bool open_window(const Options& options, std::string* problem);

// Closes the window and SDL's video; nothing when none is open.
void close_window();

}  // namespace platform
