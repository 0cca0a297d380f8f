// tests/gif/gif_files.h: hand-made GIF files for the decoder's tests.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The fields of a plain file, each written as given so that tests can make any
// of them wrong.
struct GifLayout {
    std::string signature = "GIF89a";
    uint8_t screen_flags = 0x80;        // table bits n in the low three bits
    std::vector<uint8_t> colour_table;  // written as is, normally 3 * 2^(n+1) bytes
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t image_flags = 0;
    uint8_t min_code_size = 2;
    std::vector<uint8_t> lzw;  // image data before the split into sub-blocks
    int sub_block = 255;       // payload bytes per sub-block
};

std::vector<uint8_t> make_gif(const GifLayout& layout);

// Offset of the first sub-block length in a file make_gif wrote.
size_t image_data_offset(const GifLayout& layout);

// 3 * entries bytes, entry i = (i * 4 + 0, i * 4 + 1, i * 4 + 2) + salt: 8-bit
// values whose top six bits differ from entry to entry.
std::vector<uint8_t> test_colours(int entries, int salt = 0);

// Packs codes least significant bit first, each with the width the decoder reads
// it with: m + 1 bits after a clear code, one more each time the entries the
// decoder has defined reach the next power of two, at most 12 (a stream that does
// not start with a clear code defines an entry on its first code).
std::vector<uint8_t> pack_codes(int min_code_size, const std::vector<unsigned>& codes);

// Packs (code, width) pairs as given; a code wider than its width is cut.
std::vector<uint8_t> pack_bits(const std::vector<std::pair<unsigned, int>>& codes);

// Pictures for the round trips.
std::vector<uint8_t> noise_picture(int width, int height, int colours, uint32_t seed);
std::vector<uint8_t> drawn_picture(int width, int height, int colours);
