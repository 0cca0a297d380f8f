// Data files opened without waiting and read no further than their size.
#include "fileio/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fileio {

namespace {

std::string limit_text(uint64_t limit) {
    if (limit >= (uint64_t{1} << 30) && limit % (uint64_t{1} << 30) == 0)
        return std::to_string(limit >> 30) + " GiB";
    if (limit >= (uint64_t{1} << 20) && limit % (uint64_t{1} << 20) == 0)
        return std::to_string(limit >> 20) + " MiB";
    return std::to_string(limit) + " bytes";
}

// Whether `st` describes a file that may be read; errno and `why` when not.
bool usable(const struct stat& st, uint64_t limit, std::string* why) {
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        if (why) *why = std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        if (why) *why = "not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > limit) {
        errno = EFBIG;
        if (why) *why = "larger than " + limit_text(limit);
        return false;
    }
    return true;
}

}  // namespace

int open_regular(const char* path, std::string* why, uint64_t limit) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket cannot be opened at all ("No such device or address"): said
        // as for the other files that are not regular ones.
        struct stat st;
        if (errno == ENXIO && ::stat(path, &st) == 0 && S_ISSOCK(st.st_mode)) {
            usable(st, limit, why);
            return -1;
        }
        if (why) *why = std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !usable(st, limit, why)) {
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* fopen_regular(const char* path, std::string* why, uint64_t limit) {
    int fd = open_regular(path, why, limit);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        int error = errno;
        ::close(fd);
        errno = error;
        if (why) *why = std::strerror(error);
    }
    return file;
}

bool read_stream(std::FILE* stream, std::vector<uint8_t>* bytes, std::string* why, uint64_t limit) {
    const int fd = ::fileno(stream);
    uint64_t wanted = limit;
    bool to_end = true;  // a stream of memory: read until it ends
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            if (why) *why = std::strerror(errno);
            return false;
        }
        if (!usable(st, limit, why)) return false;
        long here = std::ftell(stream);
        uint64_t size = static_cast<uint64_t>(st.st_size);
        uint64_t at = here > 0 ? static_cast<uint64_t>(here) : 0;
        wanted = size > at ? size - at : 0;
        to_end = false;
    }
    const size_t start = bytes->size();
    uint8_t chunk[1 << 16];
    uint64_t got = 0;
    // One byte past the limit tells a memory stream that is too long.
    const uint64_t most = to_end ? limit + 1 : wanted;
    while (got < most) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, most - got));
        size_t n = std::fread(chunk, 1, want, stream);
        bytes->insert(bytes->end(), chunk, chunk + n);
        got += n;
        if (n < want) break;
    }
    if (std::ferror(stream)) {
        if (why) *why = std::strerror(errno ? errno : EIO);
        bytes->resize(start);
        return false;
    }
    if (to_end && got > limit) {
        errno = EFBIG;
        if (why) *why = "larger than " + limit_text(limit);
        bytes->resize(start);
        return false;
    }
    return true;
}

bool read_file(const char* path, std::vector<uint8_t>* bytes, std::string* why, uint64_t limit) {
    std::FILE* file = fopen_regular(path, why, limit);
    if (!file) return false;
    bool ok = read_stream(file, bytes, why, limit);
    std::fclose(file);
    return ok;
}

}  // namespace fileio
