// fileio/regular_file.h: reading data files that are regular files, no more than
// their size says.
//
// A FIFO, a device or a socket named as a data file would make a reader wait for
// ever (a FIFO without a writer) or grow without end (/dev/zero): these are
// refused at once. The open never waits, and a file is read only up to the size
// it had when it was opened.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fileio {

// The largest data file taken: 1 GiB. The largest real inputs (scenes of a few
// hundred thousand faces, the native files made from them) are tens of MB,
// pictures and modules far less, and 3DS chunk lengths could not describe much
// more anyway; the limit refuses absurd files (a huge sparse file, say) before
// anything is read.
constexpr uint64_t max_data_file_size = uint64_t{1} << 30;

// Opens `path` for reading without waiting and keeps it only when it is a
// regular file of at most `limit` bytes. Returns the descriptor (close-on-exec,
// blocking again), or -1 with errno set (EISDIR for a directory, EINVAL for any
// other file that is not a regular one, EFBIG for one above `limit`) and, when
// `why` is given, the reason as one line: the system's text, "not a regular
// file" or "larger than 1 GiB".
int open_regular(const char* path, std::string* why = nullptr, uint64_t limit = max_data_file_size);

// open_regular as a stdio stream opened "rb"; null as open_regular fails.
std::FILE* fopen_regular(const char* path, std::string* why = nullptr,
                         uint64_t limit = max_data_file_size);

// Everything from the stream's position to the end its size gives, appended to
// `bytes`. A stream of a descriptor must be a regular file of at most `limit`
// bytes; one without (fmemopen) is read to its end, up to `limit`. False with
// `why` (as open_regular says it, or the read error) otherwise.
bool read_stream(std::FILE* stream, std::vector<uint8_t>* bytes, std::string* why = nullptr,
                 uint64_t limit = max_data_file_size);

// The whole file: open_regular, then read_stream.
bool read_file(const char* path, std::vector<uint8_t>* bytes, std::string* why = nullptr,
               uint64_t limit = max_data_file_size);

}  // namespace fileio
