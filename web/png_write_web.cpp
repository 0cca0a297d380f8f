// The PNG writer of the web build, where libpng is not at hand: the glTF
// export's maps through stb's writer. A decoder gets back the same pixels as
// from the native writer's files; the bytes differ.
#include "image/png_write.h"

#include <stb_image_write.h>

#include <new>

namespace image {

namespace {

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool encode_png(const Rgba& picture, std::vector<uint8_t>* png, const PngOptions&) {
    png->clear();
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() < size_t(picture.width) * size_t(picture.height) * 4)
        return false;
    try {
        if (stbi_write_png_to_func(append, png, picture.width, picture.height, 4,
                                   picture.pixels.data(), picture.width * 4))
            return true;
    } catch (const std::bad_alloc&) {
    }
    png->clear();
    return false;
}

}  // namespace image
