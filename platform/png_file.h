// platform/png_file.h: pictures of the display as PNG files.
#pragma once
#include <string>

#include "platform/picture.h"

namespace platform {

// Writes the 320 x 200 picture to `path`, marked with the pixel shape of the
// display (4:3 unless `square_pixels`) for viewers that honour it. False with
// `problem` when the file cannot be written.
bool write_png(const std::string& path, const Picture& picture, bool square_pixels,
               std::string* problem);

}  // namespace platform
