// Encodes what the display shows as a PNG file.
#include "platform/host/png_file.h"

#include <cstdint>
#include <numeric>
#include <vector>

#include "fileio/atomic_file.h"
#include "image/png_write.h"

namespace platform {

bool write_png(const std::string& path, const Screen& screen, bool square_pixels,
               std::string* problem) {
    image::IndexedView picture;
    picture.width = screen.width;
    picture.height = screen.height;
    picture.pixels = screen.pixels.data();
    picture.colours = screen.colours.data();
    image::PngOptions options;
    // On a 4:3 screen a pixel is 4 h wide for 3 w high: 5 for 6 in the 320 x 200
    // mode. The chunk counts pixels per unit, across and down, in lowest terms.
    if (!square_pixels) {
        const uint32_t across = 3 * uint32_t(screen.width), down = 4 * uint32_t(screen.height);
        const uint32_t common = std::gcd(across, down);
        options.across = across / common;
        options.down = down / common;
    }
    // Made in memory, then written under a temporary name and renamed: a full
    // disk leaves no cut picture behind. A program's true-colour frame is
    // written in place of the indices.
    const size_t count = size_t(screen.width) * size_t(screen.height);
    std::vector<uint8_t> bytes;
    const bool made =
        screen.rgb.empty()
            ? screen.pixels.size() >= count && image::encode_png(picture, &bytes, options)
            : screen.rgb.size() >= count * 3 &&
                  image::encode_png(image::RgbView{screen.width, screen.height, screen.rgb.data()},
                                    &bytes, options);
    if (!made) {
        *problem = "cannot make the picture for " + path;
        return false;
    }
    // Pictures of every refresh are not synced one by one.
    fileio::ReplaceOptions replace;
    replace.durable = false;
    std::string why;
    if (!fileio::write_file_atomically(path, bytes, &why, replace)) {
        *problem = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace platform
