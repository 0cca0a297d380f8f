// The steps of gif_load on a file in memory, without the DAC.
#include "gif/gif_decode.h"

int gif_decode(const uint8_t* data, size_t size, uint8_t* dest, size_t capacity,
               GifPalette* palette, int32_t* width, int32_t* height) {
    GifHeader header;
    if (gif_read_header(data, size, &header) != gif_ok) return 0;
    if (palette) *palette = header.palette;
    if (width) *width = header.width;
    if (height) *height = header.height;
    if (!dest) return 1;
    return gif_decode_pixels(header, data, size, dest, capacity, nullptr) == gif_ok;
}
