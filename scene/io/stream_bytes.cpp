#include "scene/io/stream_bytes.h"

#include <cstring>
#include <new>
#include <utility>

#include "scene/errors.h"

namespace io3ds {

namespace {

constexpr size_t block = 65536;

// The length of a seekable stream from its position, or -1.
long remaining_length(std::FILE* stream) {
    long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(stream);
    if (std::fseek(stream, here, SEEK_SET) != 0 || end < here) return -1;
    return end - here;
}

// A buffer of `size` bytes, left uninitialised: every byte the reader looks at
// comes from the stream.
std::unique_ptr<uint8_t[]> buffer(size_t size) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

}  // namespace

int read_stream(std::FILE* stream, StreamBytes* out) {
    long known = remaining_length(stream);
    // A file of known length takes one read (and one more byte, to see its end
    // where it has grown meanwhile); a stream that cannot seek is read in
    // blocks into a buffer that doubles.
    size_t capacity = known >= 0 ? static_cast<size_t>(known) + 1 : block;
    std::unique_ptr<uint8_t[]> data = buffer(capacity);
    size_t used = 0;
    if (!data) return err_nomem;
    for (;;) {
        size_t got = std::fread(data.get() + used, 1, capacity - used, stream);
        used += got;
        if (used < capacity) break;
        std::unique_ptr<uint8_t[]> bigger = buffer(capacity * 2);
        if (!bigger) return err_nomem;
        std::memcpy(bigger.get(), data.get(), used);
        data = std::move(bigger);
        capacity *= 2;
    }
    if (std::ferror(stream)) return err_badfile;
    out->data = std::move(data);
    out->size = used;
    return err_ok;
}

}  // namespace io3ds
