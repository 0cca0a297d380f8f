// scene/io/stream_bytes.h: reading a whole stream into memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace io3ds {

struct StreamBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

// Everything from the stream's position to its end: 0, 3 on a read error, 1 when
// the memory cannot be had.
int read_stream(std::FILE* stream, StreamBytes* out);

}  // namespace io3ds
