// Signature, screen descriptor, colour table, image descriptor.
#include <cstring>

#include "gif/gif_decode.h"

namespace {

// Byte offsets of the plain layout.
constexpr size_t screen_flags_at = 10;    // packed flags of the screen descriptor
constexpr size_t colour_table_at = 13;    // 6 signature + 7 screen descriptor bytes
constexpr size_t image_size_at = 5;       // after the table: separator, left, top
constexpr size_t code_size_at = 10;       // after the table: ..., width, height, flags
constexpr size_t header_tail_bytes = 11;  // from the table to the first sub-block

int32_t read16(const uint8_t* p) { return int32_t(p[0] | p[1] << 8); }

}  // namespace

GifStatus gif_read_header(const uint8_t* data, size_t size, GifHeader* header) {
    if (size < 3 || std::memcmp(data, "GIF", 3) != 0) return gif_not_gif;
    if (size < colour_table_at) return gif_truncated;
    // The flags' low three bits give the table size whether or not their top bit
    // says a global table is present: the table is always read.
    const size_t table_bytes = 3 * (size_t(2) << (data[screen_flags_at] & 7));
    const size_t tail = colour_table_at + table_bytes;
    if (size < tail + header_tail_bytes) return gif_truncated;

    header->palette.fill(0);
    for (size_t i = 0; i < table_bytes; ++i)
        header->palette[i] = data[colour_table_at + i] >> 2;  // 8-bit to 6-bit DAC
    header->width = read16(data + tail + image_size_at);
    header->height = read16(data + tail + image_size_at + 2);
    header->min_code_size = data[tail + code_size_at];
    header->image_data = tail + header_tail_bytes;
    return gif_ok;
}
