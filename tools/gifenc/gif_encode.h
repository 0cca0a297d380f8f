// tools/gifenc/gif_encode.h: writes pictures as plain GIF files.
//
// The layout is the one the show's decoder reads and nothing more: "GIF89a", a
// logical screen descriptor with a global colour table, the table, one image
// descriptor (no local table, not interlaced), the LZW data in sub-blocks of up to
// 255 bytes and the trailer. No extension blocks. The output depends only on the
// arguments: the same picture always gives the same bytes.
#pragma once
#include <cstdint>
#include <vector>

// `pixels`: width x height palette indices, row after row. `palette_rgb8`: 768
// bytes, 8-bit red, green, blue per entry, entry i at 3 * i; the first `colours`
// entries become the colour table. `colours` is the table size, a power of two
// from 2 to 256 (other values are rounded up to one). Pixel values are taken
// modulo the LZW root count (the table size, at least 4), so that no pixel can
// turn into a control code.
std::vector<uint8_t> gif_encode(int width, int height, const uint8_t* pixels,
                                const uint8_t* palette_rgb8, int colours = 256);
