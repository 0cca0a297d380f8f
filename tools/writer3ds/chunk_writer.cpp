// A byte buffer that writes nested 3DS chunks.
#include "tools/writer3ds/chunk_writer.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "tools/writer3ds/writer3ds.h"

namespace writer3ds {

void ChunkWriter::begin(uint16_t id) {
    // An offset rather than a pointer, because the buffer may reallocate as it grows before the
    // chunk is closed.
    open_.push_back(out_.size());
    u16(id);
    u32(0);
}

void ChunkWriter::end() {
    assert(!open_.empty());
    size_t start = open_.back();
    open_.pop_back();
    uint32_t length = static_cast<uint32_t>(out_.size() - start);
    // Skips the two id bytes to reach the length field. A chunk holding a single u16 has length 2
    // + 4 + 2 = 8, stored as 8, 0, 0, 0.
    for (int i = 0; i < 4; ++i) out_[start + 2 + i] = static_cast<uint8_t>(length >> (8 * i));
}

void ChunkWriter::u8(uint8_t value) { out_.push_back(value); }

void ChunkWriter::u16(uint16_t value) {
    out_.push_back(static_cast<uint8_t>(value));
    out_.push_back(static_cast<uint8_t>(value >> 8));
}

void ChunkWriter::s16(int16_t value) { u16(static_cast<uint16_t>(value)); }

void ChunkWriter::u32(uint32_t value) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void ChunkWriter::f32(float value) {
    uint32_t bits;
    // Copies the bit pattern unchanged, so that u32() fixes the byte order for floats too.
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
}

void ChunkWriter::vec(const Vec3& value) {
    f32(value.x);
    f32(value.y);
    f32(value.z);
}

void ChunkWriter::str(std::string_view text) {
    out_.insert(out_.end(), text.begin(), text.end());
    out_.push_back(0);
}

std::vector<uint8_t> ChunkWriter::take() {
    assert(open_.empty());
    // Leaves the buffer empty, so the writer can start again at offset 0.
    return std::exchange(out_, {});
}

}  // namespace writer3ds
