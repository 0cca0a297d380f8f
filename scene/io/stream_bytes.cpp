#include "scene/io/stream_bytes.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "scene/errors.h"

namespace io3ds {

namespace {

constexpr size_t block = 65536;

// Below this size a file is read into a buffer: mapping it and taking the
// mapping down again costs more than the copy (most of a small file's load).
constexpr size_t map_from = 256 * 1024;

// A regular file mapped whole, pages read in at once: big scene files load
// several times faster than through a copy into a fresh buffer, whose pages
// the system must first clear. `*size_hint` gets the bytes a regular file
// holds from the stream's position (0 when that is not known).
bool map_file(std::FILE* stream, StreamBytes* out, size_t* size_hint) {
    struct stat st;
    *size_hint = 0;
    long here = std::ftell(stream);
    int fd = fileno(stream);
    if (here < 0 || fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= here)
        return false;
    size_t length = static_cast<size_t>(st.st_size);
    *size_hint = length - static_cast<size_t>(here);
    if (*size_hint < map_from) return false;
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

// A small regular file, `size` bytes from the stream's position, read with as
// few system calls as there can be: positioned reads on its descriptor, which
// neither depend on nor move the stream's own position and buffer (the bytes
// are all the readers take from the stream).
int read_regular(std::FILE* stream, size_t size, StreamBytes* out) {
    auto data = buffer(size);
    if (!data) return err_nomem;
    const int fd = fileno(stream);
    const off_t start = static_cast<off_t>(std::ftell(stream));
    size_t used = 0;
    while (used < size) {
        ssize_t got = pread(fd, data.get() + used, size - used, start + static_cast<off_t>(used));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return err_badfile;
        if (got == 0) break;  // the file has become shorter since
        used += static_cast<size_t>(got);
    }
    out->data = std::move(data);
    out->size = used;
    return err_ok;
}

}  // namespace

void StreamRelease::operator()(uint8_t* data) const {
    if (mapped)
        munmap(data - offset, mapped);
    else
        delete[] data;
}

int read_stream(std::FILE* stream, StreamBytes* out) {
    size_t size_hint;
    if (map_file(stream, out, &size_hint)) return err_ok;
    if (size_hint) return read_regular(stream, size_hint, out);
    // Anything else is read in blocks into a buffer that doubles.
    size_t capacity = block;
    auto data = buffer(capacity);
    size_t used = 0;
    if (!data) return err_nomem;
    for (;;) {
        size_t got = std::fread(data.get() + used, 1, capacity - used, stream);
        used += got;
        if (used < capacity) break;
        auto bigger = buffer(capacity * 2);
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
