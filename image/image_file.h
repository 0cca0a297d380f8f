// image/image_file.h: picture files read into plain RGBA8 pixels.
//
// GIF files go through our own decoder (gif/), so they read exactly as the show
// reads them; PNG, JPEG, TGA and BMP (and GIF layouts our decoder does not take)
// through stb_image. Pixels are rows from the top, 4 bytes each (red, green,
// blue, alpha), with no padding between rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/png_write.h"  // encode_png, with which callers write what they read
#include "image/rgba.h"

namespace image {

// The largest picture decoded: 16,384 pixels a side and 256 MiB of RGBA (64 Mi
// pixels). A file declares its size in a few bytes, so this is checked before
// anything is allocated: a 1 KB GIF that says 65,535 x 65,535 would otherwise
// ask for 17 GB.
constexpr int32_t max_picture_side = 16384;
constexpr uint64_t max_picture_bytes = uint64_t{256} << 20;

enum class Status {
    ok = 0,
    missing,        // no such file, or it cannot be opened
    unreadable,     // not a picture of a format we read, or damaged
    out_of_memory,  // the picture is too large to hold
    too_large       // it declares a size above the limits above
};

// A short English text for a status ("ok", "file not found", ...).
const char* status_text(Status status);

// Decodes a picture held in memory; on failure `out` is left empty.
Status decode(const uint8_t* data, size_t size, Rgba* out);

// Reads and decodes the picture file at `path`.
Status load_file(const std::string& path, Rgba* out);

// The path of the file named `name` in `directory`, matched without regard to
// case when no file has exactly that name (scene files written on DOS name
// their maps in capitals whatever the files are called); "" when there is none.
// A `name` with directories ("MAPS\\WOOD.GIF", "maps/wood.gif") is looked up
// by its last component only, as the file sits beside the scene.
std::string find_file(const std::string& directory, const std::string& name);

}  // namespace image
