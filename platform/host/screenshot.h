// platform/host/screenshot.h: F12 in the window, the picture on the display as a
// PNG file in the current directory.
#pragma once
#include "platform/picture.h"

namespace platform {

// Saves `screen` as kelpo-<date>-<time>.png (with -2, -3, ... when that file
// exists) and says on standard error where it went, or why it did not.
void save_screenshot(const Screen& screen, bool square_pixels);

}  // namespace platform
