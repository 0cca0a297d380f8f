// scene/io/stream_bytes.h: reading a whole stream into memory.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

namespace io3ds {

// Everything from the stream's position to its end: 0, 3 on a read error, 1 when
// the memory cannot be had.
int read_stream(std::FILE* stream, std::vector<uint8_t>* out);

}  // namespace io3ds
