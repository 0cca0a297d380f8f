// platform/host/png_file.h: pictures of the display as PNG files.
#pragma once
#include <string>

#include "platform/picture.h"

namespace platform {

// Writes the screen to `path` as a picture of its size with its 256 colours,
// marked with the pixel shape of the display (a 4:3 screen unless
// `square_pixels`) for viewers that honour it. False with `problem` when the file cannot be
// written.
bool write_png(const std::string& path, const Screen& screen, bool square_pixels,
               std::string* problem);

}  // namespace platform
