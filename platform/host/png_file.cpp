#include "platform/host/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// libpng reports an error by a longjmp back to the setjmp here. Nothing of this
// frame is used after that jump, so nothing in it can be clobbered by it.
bool write_image(png_structp png, png_infop info, std::FILE* file, const Screen& screen,
                 bool square_pixels) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, vga::width, vga::height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = {screen.colours[3 * i], screen.colours[3 * i + 1], screen.colours[3 * i + 2]};
    }
    png_set_PLTE(png, info, colours, 256);
    // On a 4:3 screen a pixel of the 320 x 200 mode is 5 wide for 6 high.
    if (!square_pixels) png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
    // A PNG for every refresh: speed matters more than the last few bytes.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < vga::height; ++y) {
        png_write_row(png, const_cast<png_bytep>(&screen.pixels[vga::width * y]));
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const Screen& screen, bool square_pixels,
               std::string* problem) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *problem = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && write_image(png, info, file, screen, square_pixels);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) ok = false;
    if (!ok) *problem = "cannot write " + path;
    return ok;
}

}  // namespace platform
