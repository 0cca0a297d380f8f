// tools/writer3ds/chunk_writer.h: a byte buffer that writes nested 3DS chunks.
//
// A chunk's length counts its header, its own data and all its sub-chunks, so it
// is only known when the chunk ends: begin() leaves room for it and end() fills
// it in. The buffer is plain little-endian bytes, whatever the host.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace writer3ds {

struct Vec3;

class ChunkWriter {
public:
    void begin(uint16_t id);  // opens a chunk; its length is written by end()
    void end();               // closes the innermost open chunk

    void u8(uint8_t value);
    void u16(uint16_t value);
    void s16(int16_t value);
    void u32(uint32_t value);
    void f32(float value);
    void vec(const Vec3& value);      // three floats x, y, z
    void str(std::string_view text);  // the bytes and a terminating NUL

    // The bytes written so far; every chunk must have been closed.
    std::vector<uint8_t> take();

private:
    std::vector<uint8_t> out_;
    std::vector<size_t> open_;  // offsets of the headers of the open chunks
};

}  // namespace writer3ds
