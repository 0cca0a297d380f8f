// Writes pictures as PNG previews, to look at while designing.
#include "tools/art/png_write.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "fileio/atomic_file.h"
#include "image/dac.h"
#include "image/png_write.h"

namespace art {

namespace {

bool write_file(const std::string& path, const std::vector<uint8_t>& png) {
    std::string why;
    // The text in why is dropped here; callers learn only whether the write succeeded.
    return fileio::write_file_atomically(path, png, &why);
}

}  // namespace

bool png_write(const std::string& path, const Indexed& img, const VgaPalette& p) {
    // The view below passes a bare pointer without a length, so a buffer shorter than width times
    // height must be refused here. The product is taken in size_t to avoid int overflow.
    if (img.px.size() < size_t(img.width) * size_t(img.height)) return false;
    std::vector<uint8_t> colours(768);
    for (size_t i = 0; i < 256; ++i) {
        colours[i * 3] = image::dac_widen(p.entry[i].r);
        colours[i * 3 + 1] = image::dac_widen(p.entry[i].g);
        colours[i * 3 + 2] = image::dac_widen(p.entry[i].b);
    }
    image::IndexedView picture;
    picture.width = img.width;
    picture.height = img.height;
    // The view borrows both buffers, so img and colours must stay alive and unchanged until
    // encode_png returns.
    picture.pixels = img.px.data();
    picture.colours = colours.data();
    std::vector<uint8_t> png;
    // The file is written only once encoding has succeeded, so a failed encoding leaves the path
    // alone.
    return image::encode_png(picture, &png) && write_file(path, png);
}

bool png_write(const std::string& path, const Image& img) {
    image::Rgba picture;
    picture.width = img.width;
    picture.height = img.height;
    picture.pixels.reserve(img.px.size() * 4);
    for (const Rgb& c : img.px) {
        // Clamped before scaling, since a value above 1 would not fit the byte.
        Rgb k = clamp01(c);
        for (float v : {k.r, k.g, k.b})
            picture.pixels.push_back(static_cast<uint8_t>(std::lround(v * 255.0f)));
        picture.pixels.push_back(255);
    }
    std::vector<uint8_t> png;
    return image::encode_png(picture, &png) && write_file(path, png);
}

}  // namespace art
