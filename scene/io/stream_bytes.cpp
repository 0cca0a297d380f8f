#include "scene/io/stream_bytes.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "fileio/regular_file.h"
#include "scene/errors.h"

namespace io3ds {

namespace {

// A regular file mapped whole, pages read in at once: big scene files load
// several times faster than through a copy into a fresh buffer, whose pages
// the system must first clear.
bool map_file(std::FILE* stream, StreamBytes* out) {
    struct stat st;
    long here = std::ftell(stream);
    int fd = fileno(stream);
    if (here < 0 || fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= here)
        return false;
    size_t length = static_cast<size_t>(st.st_size);
    void* base = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (base == MAP_FAILED) return false;
    size_t offset = static_cast<size_t>(here);
    out->data = std::unique_ptr<uint8_t[], StreamRelease>(static_cast<uint8_t*>(base) + offset,
                                                          StreamRelease{length, offset});
    out->size = length - offset;
    return true;
}

// A buffer of `size` bytes, left uninitialised: every byte the reader looks at
// comes from the stream.
std::unique_ptr<uint8_t[], StreamRelease> buffer(size_t size) {
    return std::unique_ptr<uint8_t[], StreamRelease>(new (std::nothrow) uint8_t[size]);
}

}  // namespace

void StreamRelease::operator()(uint8_t* data) const {
    if (mapped)
        munmap(data - offset, mapped);
    else
        delete[] data;
}

int read_stream(std::FILE* stream, StreamBytes* out) {
    if (map_file(stream, out)) return err_ok;
    // Anything else (an empty rest, a stream in memory) is read into a buffer, no
    // further than a regular file's size; a stream of any other kind of file (a
    // FIFO, a device) is refused rather than read without end.
    std::vector<uint8_t> bytes;
    try {
        if (!fileio::read_stream(stream, &bytes)) return err_badfile;
    } catch (const std::bad_alloc&) {
        return err_nomem;
    }
    auto data = buffer(bytes.empty() ? 1 : bytes.size());
    if (!data) return err_nomem;
    if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
    out->data = std::move(data);
    out->size = bytes.size();
    return err_ok;
}

}  // namespace io3ds
