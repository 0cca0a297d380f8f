// The LZW image data decoder.
//
// Every string the decoder defines is a stretch of picture it has already
// written: the entry made on reading a code is the previous code's string followed
// by the first pixel of the current one, and those two lie side by side in the
// output. So a code is kept as (where its string starts, its length) and decoding
// it is one copy of earlier pixels rather than a walk down a prefix chain, one
// stacked byte at a time. Root codes point into a table of the 256 byte values.
// A code's string always ends before the output position, so all of it is
// written before it is copied; and every entry is made of entries defined before
// it, so no string is longer than the table has entries.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "gif/gif_decode.h"

namespace {

constexpr int max_code_bits = 12;  // the table never holds more than 4096 codes
constexpr unsigned code_count = 1u << max_code_bits;
constexpr int reader_slack = 8;  // zero bytes after the data for 8-byte loads

bool code_size_usable(int min_code_size) { return min_code_size >= 2 && min_code_size <= 9; }

// Strings of up to `short_string` pixels are written with one copy of that many
// bytes (see Output), which reads as many from the string's start.
constexpr size_t short_string = 16;

// Roots above 255 (code size 9) are written as their low byte, as the pixel
// buffer holds bytes.
constexpr std::array<uint8_t, 256 + short_string> byte_values = [] {
    std::array<uint8_t, 256 + short_string> values{};
    for (int i = 0; i < 256; ++i) values[i] = uint8_t(i);
    return values;
}();

// {0, r} for every r: the strings of the first entry when the data does not
// start with a clear code (see start_without_clear), the one entry whose string
// is not in the output.
constexpr std::array<uint8_t, 512 + short_string> zero_then = [] {
    std::array<uint8_t, 512 + short_string> pairs{};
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

    // `mask`: 2^bits - 1.
    bool peek(int bits, unsigned mask, unsigned* code) const {
        if (end_ - position_ < uint64_t(bits)) return false;
        const uint64_t word = load_le64(data_ + (position_ >> 3));
        *code = unsigned(word >> (position_ & 7)) & mask;
        return true;
    }
    void skip(int bits) { position_ += uint64_t(bits); }
    bool read(int bits, unsigned mask, unsigned* code) {
        if (!peek(bits, mask, code)) return false;
        skip(bits);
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

// The destination. Short strings are written with one copy of `short_string`
// bytes whatever their length: no branch on the length, which varies from code
// to code. Such a copy also writes past the string; the next strings write over
// that, and the bytes past the last string when decoding ends are put back from
// a saved copy (the guard window), so that the rest of the buffer is left as it
// was. Every string a code names starts before the output position, so the wide
// copy never reads past the buffer.
constexpr size_t guard_window = 256;

struct ShortString {
    uint8_t bytes[short_string];
};

// The caller's bytes of [start, start + 256) as they were before any write.
struct GuardWindow {
    uint8_t* start;
    uint8_t bytes[guard_window];
};

// The output position and the guard's end are kept apart from the saved bytes,
// so that they can live in registers while pixels are stored.
class Output {
public:
    Output(uint8_t* dest, size_t capacity, GuardWindow* guard)
        : at_(dest), end_(dest + capacity), guard_end_(dest), guard_(guard) {
        guard_->start = dest;
        slide_guard();
    }
    // Puts back what the wide copies wrote past the last string.
    ~Output() {
        if (at_ < guard_end_)
            std::memcpy(at_, guard_->bytes + (at_ - guard_->start), size_t(guard_end_ - at_));
    }

    uint8_t* at() const { return at_; }
    void advance(size_t length) { at_ += length; }

    // True when a string can be written with the wide copy right away.
    bool short_fits(size_t length) const {
        return length - 1 < short_string && guard_end_ - at_ >= std::ptrdiff_t(short_string);
    }
    void put_short(const uint8_t* string) {
        ShortString wide;
        std::memcpy(&wide, string, sizeof wide);
        std::memcpy(at_, &wide, sizeof wide);
    }

    // Writes a string the wide copy did not take. False when the buffer is full:
    // as much of the string as fits is written, the rest dropped.
    bool put(const uint8_t* string, size_t length) {
        if (length - 1 < short_string && end_ - at_ >= std::ptrdiff_t(short_string)) {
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
    // Moves the guard window to start at the output position: the originals
    // saved before for the bytes still ahead, the bytes not written yet as they
    // are.
    void slide_guard() {
        const std::ptrdiff_t kept = std::max(guard_end_ - at_, std::ptrdiff_t(0));
        if (kept > 0)
            std::memmove(guard_->bytes, guard_->bytes + (at_ - guard_->start), size_t(kept));
        uint8_t* const new_end = at_ + std::min(std::ptrdiff_t(guard_window), end_ - at_);
        std::memcpy(guard_->bytes + kept, at_ + kept, size_t(new_end - (at_ + kept)));
        guard_->start = at_;
        guard_end_ = new_end;
    }

    uint8_t* at_;
    uint8_t* const end_;
    // Past the output position, bytes that differ from the caller's lie only
    // before guard_end_, and the guard holds their originals.
    uint8_t* guard_end_;
    GuardWindow* guard_;
};

struct Decoder {
    CodeTable& table;
    BitReader in;
    Output out;
    unsigned clear, end, first_free;
    int reset_bits;  // m + 1
    int bits;
    unsigned mask;  // 2^bits - 1, the highest code of that size
    unsigned next_free;
    // The string of the old code: the last one written, up to the output position.
    const uint8_t* previous;

    size_t previous_length() const { return size_t(out.at() - previous); }
};

// Data that does not start with a clear code decodes as if a lone 0 had come
// before it (old code 0, first character 0) without being in the picture. The
// first code is then a root r, giving r, or names the entry being defined, 0
// followed by its own first pixel: 0 0. Either way that entry is 0 followed by
// the first pixel. False when decoding is over.
bool start_without_clear(Decoder& d, unsigned code) {
    if (code == d.end) return false;
    const bool root = code < d.clear;
    const uint8_t first = root ? uint8_t(code) : 0;
    const size_t length = root ? 1 : 2;
    if (!d.out.put(root ? &byte_values[first] : &zero_then[0], length)) return false;
    d.table.start[d.next_free] = &zero_then[2 * first];
    d.table.length[d.next_free] = 2;
    ++d.next_free;  // first free + 1 never reaches 2^(m+1)
    d.previous = d.out.at();
    d.out.advance(length);
    return true;
}

// The clear code: an empty table and m + 1 bits, then the next code that is
// not a clear code is written as a root. False when decoding is over.
bool restart(Decoder& d) {
    std::fill(d.table.length + d.first_free, d.table.length + d.next_free, 0);
    d.bits = d.reset_bits;
    d.mask = (1u << d.bits) - 1;
    d.next_free = d.first_free;
    unsigned code;
    do {
        if (!d.in.read(d.bits, d.mask, &code)) return false;
    } while (code == d.clear);
    if (code == d.end) return false;
    if (code >= d.first_free) code = 0;  // nothing defined yet: taken as 0
    if (!d.out.put_pixel(uint8_t(code))) return false;
    d.previous = d.out.at();
    d.out.advance(1);
    return true;
}

void decode(Decoder& d) {
    unsigned code;
    if (d.in.peek(d.bits, d.mask, &code) && code != d.clear) {
        d.in.skip(d.bits);
        if (!start_without_clear(d, code)) return;
    }
    while (d.in.read(d.bits, d.mask, &code)) {
        const uint8_t* const string = d.table.start[code];
        size_t length = d.table.length[code];
        if (d.out.short_fits(length)) {
            d.out.put_short(string);
        } else if (length != 0) {
            if (!d.out.put(string, length)) return;
        } else if (code == d.end) {
            return;
        } else if (code == d.clear) {
            if (!restart(d)) return;
            continue;
        } else {
            // The code being defined right now is the old string followed by its
            // own first pixel. Damaged data may name a code beyond it; it decodes
            // the same way and stands for the same new entry, so that every entry
            // is made of entries defined before it.
            length = d.previous_length() + 1;
            if (!d.out.put_previous_and_first(d.previous, length - 1)) return;
        }
        // When the table is full (4096 codes at 12 bits) nothing is added until
        // the next clear code.
        if (d.next_free <= d.mask) {
            d.table.start[d.next_free] = d.previous;
            d.table.length[d.next_free] = uint16_t(d.previous_length() + 1);
            if (++d.next_free > d.mask && d.bits < max_code_bits) {
                ++d.bits;
                d.mask = d.mask * 2 + 1;
            }
        }
        d.previous = d.out.at();
        d.out.advance(length);
    }
}

// Returns the count of pixels written.
size_t lzw_decode(CodeTable& table, const uint8_t* data, size_t data_bytes, int min_code_size,
                  uint8_t* dest, size_t capacity) {
    const unsigned clear = 1u << min_code_size;
    for (unsigned code = 0; code < clear; ++code) {
        table.start[code] = &byte_values[code & 255];
        table.length[code] = 1;
    }
    std::fill(table.length + clear, table.length + code_count, 0);

    GuardWindow guard;
    Decoder d{table,
              BitReader(data, data_bytes),
              Output(dest, capacity, &guard),
              clear,
              clear + 1,
              clear + 2,
              min_code_size + 1,
              min_code_size + 1,
              (2u << min_code_size) - 1,
              clear + 2,
              nullptr};
    decode(d);
    return size_t(d.out.at() - dest);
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

    const size_t written =
        lzw_decode(*table, joined.get(), joined_size, header.min_code_size, dest, capacity);
    if (pixels) *pixels = written;
    return gif_ok;
}
