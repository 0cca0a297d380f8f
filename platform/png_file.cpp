/*
 * Encodes a picture as an 8-bit RGB PNG through libpng, one row at a time from the top, and turns
 * a failure at any step from opening to closing into false with a one-line message.
 */
#include "platform/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

bool write_png(const std::string& path, const Picture& picture, bool square_pixels,
               std::string* problem) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *problem = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns non-zero: ok
    // becomes false, the writing is skipped and control falls through to the clean-up.
    bool ok = png && info && setjmp(png_jmpbuf(png)) == 0;
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, vga::width, vga::height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // On a 4:3 screen a pixel of the 320 x 200 mode is 5 wide for 6 high.
        if (!square_pixels) png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
        png_set_compression_level(png, 3);
        png_write_info(png, info);
        for (int y = 0; y < vga::height; ++y) {
            // Row y starts at byte 3 * 320 * y, so the picture must hold all 192000 bytes.
            png_write_row(png, const_cast<png_bytep>(&picture[3 * vga::width * y]));
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show only here.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) *problem = "cannot write " + path;
    return ok;
}

}  // namespace platform
