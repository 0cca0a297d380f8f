// Fuzz target of the GIF decoder: any bytes, decoded from memory into a screen
// sized buffer and into a small one. The sanitizers catch any access outside the
// buffers; the pixels must also be those of the step-by-step reference decoder.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gif/gif_decode.h"
#include "tests/gif/lzw_reference.h"

namespace {

uint8_t screen[64000];
uint8_t reference_screen[64000];
uint8_t small[97];  // smaller than most pictures, and not a round number

void check_against_reference(const uint8_t* data, size_t size, uint8_t* dest, size_t capacity) {
    GifHeader header;
    if (gif_read_header(data, size, &header) != gif_ok) return;
    size_t count = 0;
    if (gif_decode_pixels(header, data, size, dest, capacity, &count) != gif_ok) return;
    const size_t expected = reference_lzw_decode(data + header.image_data, size - header.image_data,
                                                 header.min_code_size, reference_screen, capacity);
    if (count != expected || std::memcmp(dest, reference_screen, count) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GifPalette palette;
    int32_t width, height;
    gif_decode(data, size, screen, sizeof screen, &palette, &width, &height);
    gif_decode(data, size, small, sizeof small, nullptr, nullptr, nullptr);
    gif_decode(data, size, nullptr, 0, &palette, nullptr, &height);
    check_against_reference(data, size, screen, sizeof screen);
    check_against_reference(data, size, small, sizeof small);
    return 0;
}
