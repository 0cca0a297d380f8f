// Plain GIF writer with an LZW compressor.
#include "tools/gifenc/gif_encode.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

namespace {

constexpr int max_code_bits = 12;
constexpr int table_limit = 1 << max_code_bits;  // codes 0..4095
constexpr int sub_block_max = 255;

// Table bits n of the packed flags: the table holds 2^(n+1) entries.
int table_bits(int colours) {
    int n = 0;
    while (n < 7 && (2 << n) < colours) ++n;
    return n;
}

// LSB-first code packer, as GIF wants its codes.
class BitWriter {
public:
    void put(unsigned code, int bits) {
        acc_ |= uint64_t(code) << count_;
        count_ += bits;
        while (count_ >= 8) {
            bytes_.push_back(uint8_t(acc_));
            acc_ >>= 8;
            count_ -= 8;
        }
    }
    std::vector<uint8_t> finish() {
        if (count_ > 0) bytes_.push_back(uint8_t(acc_));
        acc_ = 0;
        count_ = 0;
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
    uint64_t acc_ = 0;
    int count_ = 0;
};

// The string table as (prefix code, next byte) -> code, in open addressing. The
// size is a power of two well above the 4096 codes, so probes stay short.
class StringTable {
public:
    void clear() { keys_.fill(0); }
    // The code of prefix + byte, or -1.
    int find(unsigned prefix, unsigned byte, size_t* slot) const {
        uint32_t key = (prefix << 8 | byte) + 1;  // +1: zero marks a free slot
        size_t i = (key * 2654435761u) >> (32 - slot_bits) & (slots - 1);
        while (keys_[i] != 0) {
            if (keys_[i] == key) return codes_[i];
            i = (i + 1) & (slots - 1);
        }
        *slot = i;
        return -1;
    }
    void add(size_t slot, unsigned prefix, unsigned byte, int code) {
        keys_[slot] = (prefix << 8 | byte) + 1;
        codes_[slot] = uint16_t(code);
    }

private:
    static constexpr int slot_bits = 13;
    static constexpr size_t slots = size_t(1) << slot_bits;
    std::array<uint32_t, slots> keys_{};
    std::array<uint16_t, slots> codes_{};
};

// Code sizes follow the decoder: it reads each code with enough bits for the
// highest code it may define next, which lags the encoder's table by one entry.
class LzwEncoder {
public:
    explicit LzwEncoder(int min_code_size)
        : min_size_(min_code_size), clear_(1u << min_code_size), end_(clear_ + 1) {
        reset();
        out_.put(clear_, size_);
    }

    void encode(const uint8_t* pixels, size_t count) {
        if (count == 0) {
            out_.put(end_, size_);
            return;
        }
        const unsigned root_mask = clear_ - 1;
        unsigned current = pixels[0] & root_mask;
        for (size_t i = 1; i < count; ++i) {
            unsigned byte = pixels[i] & root_mask;
            size_t slot = 0;
            int code = table_.find(current, byte, &slot);
            if (code >= 0) {
                current = unsigned(code);
                continue;
            }
            out_.put(current, size_);
            if (next_ < table_limit) {
                table_.add(slot, current, byte, int(next_));
                grow(++next_);
            } else {
                // The decoder's table is full now too: start a new one. Clearing
                // only when a code cannot be added keeps the last code usable.
                out_.put(clear_, size_);
                reset();
            }
            current = byte;
        }
        out_.put(current, size_);
        // The decoder defines one more entry on reading `current`; the end code
        // has to be read with the size that entry brings.
        grow(next_ + 1);
        out_.put(end_, size_);
    }

    std::vector<uint8_t> finish() { return out_.finish(); }

private:
    void reset() {
        table_.clear();
        next_ = clear_ + 2;
        size_ = min_size_ + 1;
    }
    // Codes must be able to name entry `next - 1` of the decoder.
    void grow(unsigned next) {
        if (next > (1u << size_) && size_ < max_code_bits) ++size_;
    }

    int min_size_;
    unsigned clear_, end_;
    unsigned next_ = 0;
    int size_ = 0;
    StringTable table_;
    BitWriter out_;
};

void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put_sub_blocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& data) {
    for (size_t at = 0; at < data.size(); at += sub_block_max) {
        size_t length = std::min<size_t>(sub_block_max, data.size() - at);
        out.push_back(uint8_t(length));
        out.insert(out.end(), data.begin() + at, data.begin() + at + length);
    }
    out.push_back(0);
}

}  // namespace

std::vector<uint8_t> gif_encode(int width, int height, const uint8_t* pixels,
                                const uint8_t* palette_rgb8, int colours) {
    const int n = table_bits(colours);
    const int entries = 2 << n;
    // GIF has no 1-bit LZW: two colours still take code size 2.
    const int min_code_size = std::max(2, n + 1);

    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, width);
    put16(out, height);
    out.push_back(uint8_t(0x80 | 7 << 4 | n));  // global table, 8-bit components
    out.push_back(0);                           // background colour
    out.push_back(0);                           // no aspect ratio
    out.insert(out.end(), palette_rgb8, palette_rgb8 + 3 * entries);

    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, width);
    put16(out, height);
    out.push_back(0);  // no local table, not interlaced

    out.push_back(uint8_t(min_code_size));
    auto lzw = std::make_unique<LzwEncoder>(min_code_size);
    const size_t count = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
    lzw->encode(pixels, count);
    put_sub_blocks(out, lzw->finish());
    out.push_back(0x3B);
    return out;
}
