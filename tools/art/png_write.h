// tools/art/png_write.h: PNG previews of pictures, for looking at them while
// designing and for checking effects on them by eye.
#pragma once
#include <string>

#include "tools/art/image.h"
#include "tools/art/palette.h"
#include "tools/art/quantise.h"

namespace art {

// Writes the indexed picture as the VGA shows it: each 6-bit component
// widened to 8 bits the way the DAC's output reaches full brightness at 63.
bool png_write(const std::string& path, const Indexed& img, const VgaPalette& p);
bool png_write(const std::string& path, const Image& img);

}  // namespace art
