// The LZW decoding of the picture files, step by step.
#include "tests/gif/lzw_reference.h"

#include <cstdlib>
#include <vector>

namespace {

// Codes have at most 12 bits, so 4095 is the highest index used; the stack check below shares this
// bound.
constexpr int table_size = 4097;

// Codes may straddle bytes and sub-blocks. Between calls the top bits_left_ bits of current_ are
// the ones not yet read.
class BlockReader {
public:
    BlockReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool read_code(int bits, unsigned* code) {
        if (bits_left_ == 0) {
            if (!next_byte(&current_)) return false;
            bits_left_ = 8;
        }
        // After a 3-bit read from 0x8C, five bits are left and this shift gives 17, whose low
        // three bits are the next code, 1.
        unsigned acc = current_ >> (8 - bits_left_);
        int collected = bits_left_;
        while (bits > collected) {
            // A code cut short by the end of the data is dropped, not padded.
            if (!next_byte(&current_)) return false;
            acc |= unsigned(current_) << collected;
            collected += 8;
        }
        bits_left_ = collected - bits;
        *code = acc & ((1u << bits) - 1);
        return true;
    }

private:
    bool next_byte(uint8_t* byte) {
        if (block_left_ == 0) {
            // The zero length is not consumed, so later calls fail here as well.
            if (at_ >= size_ || data_[at_] == 0) return false;
            block_left_ = data_[at_++];
        }
        if (at_ >= size_) return false;
        *byte = data_[at_++];
        --block_left_;
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    size_t block_left_ = 0;
    uint8_t current_ = 0;
    int bits_left_ = 0;
};

}  // namespace

size_t reference_lzw_decode(const uint8_t* blocks, size_t size, int min_code_size, uint8_t* dest,
                            size_t capacity) {
    BlockReader in(blocks, size);
    std::vector<uint8_t> stack, suffix(table_size);
    std::vector<unsigned> prefix(table_size);
    const unsigned clear = 1u << min_code_size, end = clear + 1, first_free = clear + 2;
    int bits = min_code_size + 1;
    unsigned limit = 1u << bits, next_free = first_free;
    unsigned old_code = 0, first_char = 0;
    size_t written = 0;
    auto put = [&](uint8_t pixel) {
        if (written < capacity) dest[written++] = pixel;
    };

    // Once the buffer is full nothing more can be seen of the decoding.
    unsigned code;
    while (written < capacity && in.read_code(bits, &code) && code != end) {
        if (code == clear) {
            bits = min_code_size + 1;
            limit = 1u << bits;
            next_free = first_free;
            do {
                if (!in.read_code(bits, &code)) return written;
            } while (code == clear);
            if (code == end) break;
            // No entry exists yet, so only a root can stand here.
            if (code >= next_free) code = 0;
            put(uint8_t(code));
            old_code = first_char = code;
            continue;
        }
        unsigned current = code;
        if (code >= next_free) {
            // The string is the previous one plus its own first pixel, which goes on the stack
            // first because it must come out last. After 1, code 6 gives 1 1.
            stack.push_back(uint8_t(first_char));
            current = old_code;
        }
        // The chain runs from the last pixel back to the first. Each prefix is lower than its
        // entry, so the walk ends at a root.
        while (current >= first_free) {
            stack.push_back(suffix[current]);
            current = prefix[current];
            if (stack.size() >= table_size) std::abort();  // a loop in the prefix chain
        }
        stack.push_back(uint8_t(current));
        // At 4096 entries the limit no longer grows, so nothing more is added until a clear code.
        if (next_free < limit) {
            first_char = current;
            suffix[next_free] = uint8_t(current);
            prefix[next_free] = old_code;
            // Capped at the entry just defined, so the next prefix always exists: 7 read while 6
            // is being defined is remembered as 6.
            old_code = code > next_free ? next_free : code;
            ++next_free;
        }
        // Defining entry 7 brings next_free to 8, so the next code is read with 4 bits.
        if (next_free >= limit && bits < 12) {
            limit *= 2;
            ++bits;
        }
        for (; !stack.empty(); stack.pop_back()) put(stack.back());
    }
    return written;
}
