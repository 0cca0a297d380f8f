// Picture files by name, decoded into RGBA8 pixels.
#include "image/image_file.h"

#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "fileio/regular_file.h"
#include "gif/gif_decode.h"
#include "image/dac.h"

namespace image {

namespace {

namespace fs = std::filesystem;

// Turns picture files into RGBA8 pixels and finds them by name. A file's bytes are read whole into
// memory and handed to decode, which picks the decoder by the leading bytes, not by the file's
// extension. Data starting with GIF goes to the GIF decoder first and falls back to stb_image only
// when that calls it unreadable. Both routes check the declared size before allocating pixels and
// fill the caller's picture only at the end, so a failure leaves it empty.
bool is_gif(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F';
}

// Both limits are needed: 16384 x 4096 x 4 bytes is exactly 256 MiB and passes, while 16384 x
// 16384 would take 1 GiB and fails on the second test. Sizes must be positive, since a negative
// one turns huge in the cast.
bool too_large(int64_t width, int64_t height) {
    return width > max_picture_side || height > max_picture_side ||
           uint64_t(width) * uint64_t(height) * 4 > max_picture_bytes;
}

Status decode_gif(const uint8_t* data, size_t size, Rgba* out) {
    GifHeader header;
    // Unreadable, here and below, is the one result that makes decode try stb_image on the same
    // bytes.
    if (gif_read_header(data, size, &header) != gif_ok || header.width <= 0 || header.height <= 0)
        return Status::unreadable;
    if (too_large(header.width, header.height)) return Status::too_large;
    const size_t count = size_t(header.width) * size_t(header.height);
    std::vector<uint8_t> indices;
    try {
        // Pixels the data does not reach keep colour 0, as a fresh screen would.
        indices.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return Status::out_of_memory;
    }
    GifPalette palette{};
    int32_t width = 0, height = 0;
    if (!gif_decode(data, size, indices.data(), indices.size(), &palette, &width, &height))
        return Status::unreadable;
    Rgba picture;
    picture.width = width;
    picture.height = height;
    try {
        picture.pixels.resize(count * 4);
    } catch (const std::bad_alloc&) {
        return Status::out_of_memory;
    }
    for (size_t i = 0; i < count; ++i) {
        // An index is one byte, so the offset into the table of three-byte colours is at most 255
        // * 3 = 765. Components are 6-bit DAC values, widened below: 32 becomes 128 | 2 = 130.
        const uint8_t* rgb = &palette[size_t(indices[i]) * 3];
        uint8_t* p = &picture.pixels[i * 4];
        p[0] = dac_widen(rgb[0]);
        p[1] = dac_widen(rgb[1]);
        p[2] = dac_widen(rgb[2]);
        p[3] = 255;
    }
    *out = std::move(picture);
    return Status::ok;
}

Status decode_stb(const uint8_t* data, size_t size, Rgba* out) {
    // stb_image takes the length as an int, so larger data is refused rather than cut by the cast.
    if (size > size_t(std::numeric_limits<int>::max())) return Status::unreadable;
    int w = 0, h = 0, channels = 0;
    // Reads just the declared size, so an oversized picture is turned away before stb_image
    // allocates its pixels.
    if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) && too_large(w, h))
        return Status::too_large;
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and is not used further.
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) return Status::unreadable;
    Rgba picture;
    picture.width = w;
    picture.height = h;
    try {
        picture.pixels.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    } catch (const std::bad_alloc&) {
        // The buffer belongs to stb_image and no destructor frees it, so each way out after the
        // load has to release it.
        stbi_image_free(pixels);
        return Status::out_of_memory;
    }
    stbi_image_free(pixels);
    *out = std::move(picture);
    return Status::ok;
}

// Folds byte by byte; the cast keeps bytes above 127 from reaching tolower as negative values,
// which is undefined.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

const char* status_text(Status status) {
    switch (status) {
        case Status::ok:
            return "ok";
        case Status::missing:
            return "file not found";
        case Status::unreadable:
            return "not a picture that can be read";
        case Status::out_of_memory:
            return "not enough memory";
        case Status::too_large:
            // Repeats max_picture_side and max_picture_bytes in words, so it has to change along
            // with them.
            return "larger than 16384 x 16384 pixels or 256 MB decoded";
    }
    return "unknown status";
}

Status decode(const uint8_t* data, size_t size, Rgba* out) {
    *out = Rgba{};
    if (!data || size == 0) return Status::unreadable;
    if (is_gif(data, size)) {
        Status status = decode_gif(data, size, out);
        // GIF layouts beyond the plain one the show's decoder takes (extension
        // blocks before the image, local colour tables) still make a texture.
        if (status != Status::unreadable) return status;
    }
    return decode_stb(data, size, out);
}

Status load_file(const std::string& path, Rgba* out) {
    *out = Rgba{};
    // Only a regular file is read, and no more than its size: a FIFO or a device
    // by the picture's name is a picture that cannot be read.
    std::FILE* file = fileio::fopen_regular(path.c_str());
    // These three errno values count as something present that is no readable picture; any other
    // failure to open, a refused permission included, is reported as missing.
    if (!file)
        return errno == EINVAL || errno == EFBIG || errno == EISDIR ? Status::unreadable
                                                                    : Status::missing;
    std::vector<uint8_t> bytes;
    bool read = false;
    try {
        read = fileio::read_stream(file, &bytes);
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        return Status::out_of_memory;
    }
    std::fclose(file);
    if (!read) return Status::unreadable;
    return decode(bytes.data(), bytes.size(), out);
}

std::string find_file(const std::string& directory, const std::string& name) {
    std::string leaf = name;
    // Backslashes are cut as well as slashes, whatever the platform. A name ending in a separator
    // leaves nothing and finds nothing.
    size_t cut = leaf.find_last_of("/\\");
    if (cut != std::string::npos) leaf = leaf.substr(cut + 1);
    if (leaf.empty()) return "";
    const fs::path dir = directory.empty() ? fs::path(".") : fs::path(directory);
    // With an error code the filesystem calls do not throw on failure: a directory that cannot be
    // opened ends the search with an empty result.
    std::error_code ec;
    if (fs::is_regular_file(dir / leaf, ec)) return (dir / leaf).string();
    const std::string wanted = lower(leaf);
    std::string found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (lower(it->path().filename().string()) != wanted) continue;
        if (!it->is_regular_file(ec)) continue;
        // Of several files that differ only by case, the first by name wins, so
        // that the choice does not depend on the directory's order.
        std::string candidate = it->path().string();
        if (found.empty() || candidate < found) found = candidate;
    }
    return found;
}

}  // namespace image
