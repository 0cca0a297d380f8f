// gif_load: the decoder on a file of the data directory.
#include "gifload/gif_load.h"

#include <cstdio>
#include <new>
#include <type_traits>
#include <vector>

#include "display/display.h"
#include "fileio/regular_file.h"
#include "gif/gif_decode.h"
#include "platform/files.h"

// The decoder's colour table goes to the DAC as it is.
static_assert(std::is_same_v<GifPalette, Palette>);

Palette gif_palette{};
GifWork gif_work;

namespace {

// The whole file in one go, no more than its size: the decoder then works from
// memory.
bool read_all(std::FILE* file, std::vector<uint8_t>* bytes) {
    try {
        return fileio::read_stream(file, bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

int gif_load(const char* name, uint8_t* dest, size_t capacity, int set_palette, int32_t* width,
             int32_t* height) {
    std::FILE* file = platform::open_file(name, "rb");
    if (!file) return 0;
    std::vector<uint8_t> bytes;
    const bool read = read_all(file, &bytes);
    std::fclose(file);

    GifHeader header;
    if (!read || gif_read_header(bytes.data(), bytes.size(), &header) != gif_ok) {
        platform::report_bad_file(name);
        return 0;
    }
    gif_palette = header.palette;
    if (set_palette) palette_upload(gif_palette);
    if (width) *width = header.width;
    if (height) *height = header.height;
    if (!dest) return 1;

    size_t pixels = 0;
    const GifStatus status =
        gif_decode_pixels(header, bytes.data(), bytes.size(), dest, capacity, &pixels);
    gif_work.bytes += static_cast<int64_t>(bytes.size());
    gif_work.pixels += static_cast<int64_t>(pixels);
    switch (status) {
        case gif_ok:
            return 1;
        case gif_bad_code_size:
            platform::report_bad_file(name);
            return 0;
        default:  // out of memory: the file is not to blame
            return 0;
    }
}
