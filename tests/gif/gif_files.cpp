// Hand-made GIF files for the decoder's tests.
#include "tests/gif/gif_files.h"

#include <algorithm>
#include <random>

namespace {

// Low byte first, as GIF stores its numbers: 600 becomes 0x58, 0x02.
void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

}  // namespace

size_t image_data_offset(const GifLayout& layout) {
    // The 7 is the screen descriptor; the 11 is the 0x2C mark, four 16-bit fields, the flags and
    // the code size. A 6-byte signature and a 12-byte table give 36.
    return layout.signature.size() + 7 + layout.colour_table.size() + 11;
}

std::vector<uint8_t> make_gif(const GifLayout& layout) {
    std::vector<uint8_t> out(layout.signature.begin(), layout.signature.end());
    put16(out, layout.width);
    put16(out, layout.height);
    out.push_back(layout.screen_flags);
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), layout.colour_table.begin(), layout.colour_table.end());
    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, layout.width);
    put16(out, layout.height);
    out.push_back(layout.image_flags);
    out.push_back(layout.min_code_size);
    // sub_block must be 1 to 255: 0 would never advance, and a larger value does not fit the
    // length byte. 600 bytes at 255 split into 255, 255 and 90; empty data gives no sub-block at
    // all.
    for (size_t at = 0; at < layout.lzw.size(); at += size_t(layout.sub_block)) {
        size_t n = std::min(size_t(layout.sub_block), layout.lzw.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), layout.lzw.begin() + long(at), layout.lzw.begin() + long(at + n));
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

std::vector<uint8_t> test_colours(int entries, int salt) {
    std::vector<uint8_t> table;
    for (int i = 0; i < entries; ++i)
        for (int c = 0; c < 3; ++c) table.push_back(uint8_t((i + salt) * 4 + c));
    return table;
}

std::vector<uint8_t> pack_bits(const std::vector<std::pair<unsigned, int>>& codes) {
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    int count = 0;
    for (auto [code, bits] : codes) {
        acc |= uint64_t(code & ((1u << bits) - 1)) << count;
        count += bits;
        // At most 7 bits wait here between codes. The 3-bit codes 4, 1, 2 put out 0x8C and leave
        // one bit for the next byte.
        for (; count >= 8; count -= 8, acc >>= 8) out.push_back(uint8_t(acc));
    }
    // The last byte is padded with zero bits at the top.
    if (count > 0) out.push_back(uint8_t(acc));
    return out;
}

std::vector<uint8_t> pack_codes(int min_code_size, const std::vector<unsigned>& codes) {
    const unsigned clear = 1u << min_code_size;
    std::vector<std::pair<unsigned, int>> sized;
    int bits = min_code_size + 1;
    unsigned next_free = clear + 2;
    bool after_clear = false;
    for (unsigned code : codes) {
        // The width is fixed before the code takes effect, so a clear code still goes out at the
        // old width.
        sized.push_back({code, bits});
        if (code == clear) {
            bits = min_code_size + 1;
            next_free = clear + 2;
            after_clear = true;
        } else if (after_clear) {
            after_clear = false;  // the first code after a clear defines nothing
        } else if (next_free < 4096) {
            ++next_free;
            // For size 2, after a clear, the third code brings next_free to 8, so the fourth takes
            // 4 bits.
            if (next_free == 1u << bits && bits < 12) ++bits;
        }
    }
    return pack_bits(sized);
}

std::vector<uint8_t> noise_picture(int width, int height, int colours, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    // A plain remainder, not a library distribution, keeps the picture the same with every
    // standard library.
    for (auto& p : pixels) p = uint8_t(random() % unsigned(colours));
    return pixels;
}

// Gradients, a disc, bars and a block of small glyph-like marks: long runs and
// repeated strings, as in the show's pictures.
std::vector<uint8_t> drawn_picture(int width, int height, int colours) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The divisor exceeds the largest x + y / 2, so the value stays below `colours`.
            // Shapes drawn later cover earlier ones: disc, bars, then marks.
            int value = (x + y / 2) * colours / (width + height / 2 + 1);
            int dx = x - width / 2, dy = y - height / 3;
            if (dx * dx + dy * dy < width * width / 16) value = colours - 1 - (y % colours);
            if (y % 40 < 6) value = (x / 16) % colours;
            if (y > height * 2 / 3 && ((x * 7 + y * 3) % 11 < 3) && x % 8 < 6) value = 1;
            pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(value % colours);
        }
    return pixels;
}
