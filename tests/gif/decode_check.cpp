// Decoding into a guarded buffer.
#include "tests/gif/decode_check.h"

#include <algorithm>

#include "tests/gif/lzw_reference.h"

namespace {
constexpr size_t guard_bytes = 64;
constexpr uint8_t fill = 0xA5;
}  // namespace

// The decoder is told only `capacity`, while the buffer holds 64 bytes more, so a write just past
// the limit lands in memory that can be checked.
Decoded decode(const std::vector<uint8_t>& file, size_t capacity) {
    Decoded result;
    GifHeader header;
    result.header = gif_read_header(file.data(), file.size(), &header);
    // When the header fails, status stays gif_not_gif and pixels stays empty.
    if (result.header != gif_ok) return result;
    std::vector<uint8_t> buffer(capacity + guard_bytes, fill);
    size_t count = 0;
    result.status =
        gif_decode_pixels(header, file.data(), file.size(), buffer.data(), capacity, &count);
    result.pixels.assign(buffer.begin(), buffer.begin() + long(count));
    // Starting at count rather than at capacity also catches stray writes into the unused part; a
    // stray 0xA5 would go unseen.
    result.rest_untouched = std::all_of(buffer.begin() + long(count), buffer.end(),
                                        [](uint8_t b) { return b == fill; });
    return result;
}

std::vector<uint8_t> reference_pixels(const std::vector<uint8_t>& file, size_t capacity) {
    GifHeader header;
    if (gif_read_header(file.data(), file.size(), &header) != gif_ok) return {};
    // At 9 the clear code is 512, still well inside the reference decoder's tables.
    if (header.min_code_size < 2 || header.min_code_size > 9) return {};
    std::vector<uint8_t> buffer(capacity);
    size_t count =
        reference_lzw_decode(file.data() + header.image_data, file.size() - header.image_data,
                             header.min_code_size, buffer.data(), capacity);
    buffer.resize(count);
    return buffer;
}
