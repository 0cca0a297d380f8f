// gif/gif_lzw.cpp: the LZW image data decoder.
//
// Every string the decoder defines is a stretch of picture it has already
// written: the entry made on reading a code is the previous code's string followed
// by the first pixel of the current one, and those two lie side by side in the
// output. So a code is kept as (where its string starts, its length) and decoding
// it is one copy of earlier pixels rather than a walk down a prefix chain, one
// stacked byte at a time. Root codes point into a table of the 256 byte values.
// A code's string always ends before the code that defined it was decoded, so no
// copy overlaps itself, and no string is longer than the table has entries.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "gif/gif_decode.h"

namespace {

constexpr int max_code_bits = 12;  // the table never holds more than 4096 codes
constexpr unsigned code_count = 1u << max_code_bits;
constexpr int reader_slack = 8;  // zero bytes after the data for 8-byte loads

bool code_size_usable(int min_code_size) { return min_code_size >= 2 && min_code_size <= 9; }

// Roots above 255 (code size 9) are written as their low byte, as the pixel
// buffer holds bytes.
constexpr std::array<uint8_t, 256> byte_values = [] {
    std::array<uint8_t, 256> values{};
    for (int i = 0; i < 256; ++i) values[i] = uint8_t(i);
    return values;
}();

// {0, r} for every r. Data that does not start with a clear code decodes as if a
// lone 0 had come before it (old code 0, first character 0) without being in the
// picture; the first entry it defines, 0 followed by the first pixel, is the one
// string that is not in the output and points here.
constexpr std::array<uint8_t, 512> zero_then = [] {
    std::array<uint8_t, 512> pairs{};
    for (int r = 0; r < 256; ++r) pairs[2 * r + 1] = uint8_t(r);
    return pairs;
}();

struct CodeTable {
    const uint8_t* start[code_count];
    uint16_t length[code_count];  // 0: clear code, end code or not defined yet
};

uint64_t load_le64(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// Codes least significant bit first across the joined sub-blocks. A code whose
// bits run past the end of the data is not read: the data has ended.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t bytes) : data_(data), end_(uint64_t(bytes) * 8) {}

    bool read(int bits, unsigned* code) {
        if (end_ - position_ < uint64_t(bits)) return false;
        uint64_t word = load_le64(data_ + (position_ >> 3));
        *code = unsigned(word >> (position_ & 7)) & ((1u << bits) - 1);
        position_ += bits;
        return true;
    }

private:
    const uint8_t* data_;
    uint64_t position_ = 0;
    uint64_t end_;
};

// The payloads of the sub-blocks, one after the other, up to the zero length or
// the end of the file (a length past the end gives the bytes that are there).
// Returns the count of bytes joined.
size_t join_sub_blocks(const uint8_t* data, size_t size, uint8_t* out) {
    size_t joined = 0;
    for (size_t at = 0; at < size;) {
        size_t length = data[at++];
        if (length == 0) break;
        length = std::min(length, size - at);
        std::memcpy(out + joined, data + at, length);
        joined += length;
        at += length;
    }
    return joined;
}

// Strings of up to `short_string` pixels are written with one copy of that many
// bytes, whatever their length: no branch on the length, which varies from code
// to code. Such a copy also writes past the string; the next strings write over
// that, and the bytes of the buffer that lie past the last string when decoding
// ends are put back from a saved copy (the guard window), so that the rest of
// the buffer is left as it was.
constexpr size_t short_string = 16;
constexpr size_t guard_window = 256;

struct ShortString {
    uint8_t bytes[short_string];
};

class Output {
public:
    Output(uint8_t* dest, size_t capacity) : at_(dest), end_(dest + capacity) {
        guard_start_ = guard_end_ = dest;
        slide_guard();
    }
    ~Output() { std::memcpy(at_, saved_ + (at_ - guard_start_), size_t(std::max(guard_end_ - at_, 0L))); }

    uint8_t* at() const { return at_; }
    void advance(size_t length) { at_ += length; }

    // True when a short string can be written with the wide copy right away.
    bool short_fits(size_t length) const {
        return length - 1 < short_string && guard_end_ - at_ >= long(short_string);
    }
    void put_short(const uint8_t* string) {
        ShortString wide;
        std::memcpy(&wide, string, sizeof wide);
        std::memcpy(at_, &wide, sizeof wide);
    }

    // Writes a string the wide copy did not take. False when the buffer is full:
    // as much of the string as fits is written, the rest dropped.
    bool put(const uint8_t* string, size_t length) {
        if (length - 1 < short_string && end_ - at_ >= long(short_string)) {
            slide_guard();
            put_short(string);
            return true;
        }
        const size_t room = size_t(end_ - at_);
        std::memcpy(at_, string, std::min(length, room));
        if (length > room) at_ = end_;
        return length <= room;
    }

    // The code being defined: `previous` (`length` pixels) and its first pixel.
    bool put_previous_and_first(const uint8_t* previous, size_t length) {
        if (!put(previous, length)) return false;
        if (at_ + length == end_) {
            at_ = end_;
            return false;
        }
        at_[length] = previous[0];
        return true;
    }

    bool put_pixel(uint8_t pixel) {
        if (at_ == end_) return false;
        *at_ = pixel;
        return true;
    }

private:
    // Moves the guard window to start at the output position: the original bytes
    // from there on, those saved before and the ones not written yet.
    void slide_guard() {
        const long shift = at_ - guard_start_;
        const long kept = std::max(guard_end_ - guard_start_ - shift, 0L);
        std::memmove(saved_, saved_ + shift, size_t(kept));
        uint8_t* const new_end = at_ + std::min(long(guard_window), end_ - at_);
        std::memcpy(saved_ + kept, at_ + kept, size_t(new_end - (at_ + kept)));
        guard_start_ = at_;
        guard_end_ = new_end;
    }

    uint8_t* at_;
    uint8_t* const end_;
    // Past the output position, bytes that differ from the caller's lie only in
    // [at_, guard_end_), and saved_ holds the originals of [guard_start_, guard_end_).
    uint8_t* guard_start_;
    uint8_t* guard_end_;
    uint8_t saved_[guard_window];
};

// Returns the count of pixels written.
size_t lzw_decode(CodeTable& table, BitReader& in, int min_code_size, uint8_t* dest,
                  size_t capacity) {
    const unsigned clear = 1u << min_code_size, end = clear + 1, first_free = clear + 2;
    for (unsigned code = 0; code < clear; ++code) {
        table.start[code] = &byte_values[code & 255];
        table.length[code] = 1;
    }
    std::fill(table.length + clear, table.length + code_count, 0);

    int bits = min_code_size + 1;
    unsigned next_free = first_free;
    const uint8_t* const seed = zero_then.data();
    const uint8_t* previous = seed;  // the string of the old code
    size_t previous_length = 1;
    Output out(dest, capacity);

    unsigned code;
    while (in.read(bits, &code)) {
        const uint8_t* const string = table.start[code];
        size_t length = table.length[code];
        if (out.short_fits(length)) {
            out.put_short(string);
        } else if (length != 0) {
            if (!out.put(string, length)) break;
        } else if (code == end) {
            break;
        } else if (code == clear) {
            std::fill(table.length + first_free, table.length + next_free, 0);
            bits = min_code_size + 1;
            next_free = first_free;
            do {
                if (!in.read(bits, &code)) return size_t(out.at() - dest);
            } while (code == clear);
            if (code == end) break;
            if (code >= first_free) code = 0;  // nothing defined yet: taken as 0
            if (!out.put_pixel(uint8_t(code))) break;
            previous = out.at();
            previous_length = 1;
            out.advance(1);
            continue;
        } else {
            // The code being defined right now is the old string followed by its
            // own first pixel. Damaged data may name a code beyond it; it decodes
            // the same way and stands for the same new entry, so that every entry
            // is made of entries defined before it.
            if (!out.put_previous_and_first(previous, previous_length)) break;
            length = previous_length + 1;
        }
        // When the table is full nothing is added until the next clear code.
        if (next_free < code_count) {
            table.start[next_free] = previous == seed ? &zero_then[2 * out.at()[0]] : previous;
            table.length[next_free] = uint16_t(previous_length + 1);
            ++next_free;
            if (next_free == 1u << bits && bits < max_code_bits) ++bits;
        }
        previous = out.at();
        previous_length = length;
        out.advance(length);
    }
    return size_t(out.at() - dest);
}

}  // namespace

GifStatus gif_decode_pixels(const GifHeader& header, const uint8_t* data, size_t size,
                            uint8_t* dest, size_t capacity, size_t* pixels) {
    if (pixels) *pixels = 0;
    if (!code_size_usable(header.min_code_size)) return gif_bad_code_size;
    const uint8_t* blocks = data + header.image_data;
    const size_t blocks_size = size - std::min(size, header.image_data);

    std::unique_ptr<CodeTable> table(new (std::nothrow) CodeTable);
    std::unique_ptr<uint8_t[]> joined(new (std::nothrow) uint8_t[blocks_size + reader_slack]);
    if (!table || !joined) return gif_no_memory;
    const size_t joined_size = join_sub_blocks(blocks, blocks_size, joined.get());
    std::memset(joined.get() + joined_size, 0, reader_slack);

    BitReader in(joined.get(), joined_size);
    const size_t written = lzw_decode(*table, in, header.min_code_size, dest, capacity);
    if (pixels) *pixels = written;
    return gif_ok;
}
