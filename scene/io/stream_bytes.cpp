#include "scene/io/stream_bytes.h"

#include <new>

#include "scene/errors.h"

namespace io3ds {

namespace {

// The length of a seekable stream from its position, or -1.
long remaining_length(std::FILE* stream) {
    long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(stream);
    if (std::fseek(stream, here, SEEK_SET) != 0 || end < here) return -1;
    return end - here;
}

}  // namespace

int read_stream(std::FILE* stream, std::vector<uint8_t>* out) {
    try {
        long known = remaining_length(stream);
        // One read for a file of known length; a stream that cannot seek is
        // read in blocks.
        size_t block = known >= 0 ? static_cast<size_t>(known) + 1 : 65536;
        size_t used = 0;
        for (;;) {
            out->resize(used + block);
            size_t got = std::fread(out->data() + used, 1, block, stream);
            used += got;
            if (got < block) break;
            block = 65536;
        }
        out->resize(used);
    } catch (const std::bad_alloc&) {
        return err_nomem;
    }
    return std::ferror(stream) ? err_badfile : err_ok;
}

}  // namespace io3ds
