// Encodes what the display shows as a PNG file.
#include "platform/host/png_file.h"

#include <png.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "fileio/atomic_file.h"

namespace platform {

namespace {

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + size);
}

void no_flush(png_structp) {}

// libpng reports an error by a longjmp back to the setjmp here. Nothing of this
// frame is used after that jump, so nothing in it can be clobbered by it.
bool write_image(png_structp png, png_infop info, std::vector<uint8_t>* bytes, const Screen& screen,
                 bool square_pixels) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, bytes, append, no_flush);
    const bool true_colour = !screen.rgb.empty();
    png_set_IHDR(png, info, screen.width, screen.height, 8,
                 true_colour ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!true_colour) {
        png_color colours[256];
        for (int i = 0; i < 256; ++i) {
            colours[i] = {screen.colours[3 * i], screen.colours[3 * i + 1],
                          screen.colours[3 * i + 2]};
        }
        png_set_PLTE(png, info, colours, 256);
    }
    // On a 4:3 screen a pixel is 4 h wide for 3 w high: 5 for 6 in the 320 x 200
    // mode. The chunk counts pixels per unit, across and down, in lowest terms.
    const uint32_t across = 3 * uint32_t(screen.width), down = 4 * uint32_t(screen.height);
    const uint32_t common = std::gcd(across, down);
    if (!square_pixels && across != down)
        png_set_pHYs(png, info, across / common, down / common, PNG_RESOLUTION_UNKNOWN);
    // A PNG for every refresh: speed matters more than the last few bytes.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < screen.height; ++y) {
        const uint8_t* row = true_colour ? &screen.rgb[size_t(screen.width) * 3 * y]
                                         : &screen.pixels[size_t(screen.width) * y];
        png_write_row(png, const_cast<png_bytep>(row));
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const Screen& screen, bool square_pixels,
               std::string* problem) {
    // Made in memory, then written under a temporary name and renamed: a full
    // disk leaves no cut picture behind.
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && write_image(png, info, &bytes, screen, square_pixels);
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        *problem = "cannot make the picture for " + path;
        return false;
    }
    // Pictures of every refresh are not synced one by one.
    fileio::ReplaceOptions options;
    options.durable = false;
    std::string why;
    if (!fileio::write_file_atomically(path, bytes, &why, options)) {
        *problem = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace platform
