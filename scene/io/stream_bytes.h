// scene/io/stream_bytes.h: reading a whole stream into memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace io3ds {

// Releases the bytes of a stream: a mapping of the file, or a heap buffer.
struct StreamRelease {
    size_t mapped = 0;  // length of the mapping from the file's start; 0 for a buffer
    size_t offset = 0;  // where the stream's position lies in the mapping
    void operator()(uint8_t* data) const;
};

struct StreamBytes {
    std::unique_ptr<uint8_t[], StreamRelease> data;
    size_t size = 0;
};

// Everything from the stream's position to its end: 0, 3 on a read error or for
// a stream that is neither a regular file (of at most 1 GiB) nor in memory, 1
// when the memory cannot be had. A regular file is mapped rather than copied.
int read_stream(std::FILE* stream, StreamBytes* out);

}  // namespace io3ds
