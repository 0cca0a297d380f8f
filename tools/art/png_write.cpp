// Writes pictures as PNG previews, to look at while designing.
#include "tools/art/png_write.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace art {

namespace {

uint8_t widen(uint8_t v6) { return static_cast<uint8_t>(v6 << 2 | v6 >> 4); }

bool write_rgb(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * w * 3);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool png_write(const std::string& path, const Indexed& img, const VgaPalette& p) {
    std::vector<uint8_t> rgb;
    rgb.reserve(img.px.size() * 3);
    for (uint8_t i : img.px) {
        const Colour6& c = p.entry[i];
        rgb.insert(rgb.end(), {widen(c.r), widen(c.g), widen(c.b)});
    }
    return write_rgb(path, img.width, img.height, rgb);
}

bool png_write(const std::string& path, const Image& img) {
    std::vector<uint8_t> rgb;
    rgb.reserve(img.px.size() * 3);
    for (const Rgb& c : img.px) {
        Rgb k = clamp01(c);
        for (float v : {k.r, k.g, k.b})
            rgb.push_back(static_cast<uint8_t>(std::lround(v * 255.0f)));
    }
    return write_rgb(path, img.width, img.height, rgb);
}

}  // namespace art
