// platform/files.h: DOS-style file names in the data directory.
//
// A name such as "TEXTURE\O-KELP.GIF" uses the backslash (or the slash) as a
// separator, and every component is matched without regard to case, as DOS does.
// Relative names are resolved in the data directory: the current directory when
// it holds demo.s3m, otherwise the directory of the executable, or for an
// installed program the prefix's share/kelpo when that holds it instead.
#pragma once
#include <cstdio>
#include <string>

namespace platform {

// The directory relative names are resolved in (looked up again at every call,
// so a program that changes its current directory sees the change).
std::string data_directory();

// The host path that `dos_name` names (the path it would have when the file does
// not exist yet: existing components matched by case, the rest as given).
std::string resolve_path(const char* dos_name);

// fopen of the resolved name. Records "open <name> ok" or "open <name> missing"
// in the trace, with the name as the program gave it. For reading ("r", "rb")
// only a regular file of at most 1 GiB is opened, without waiting for a FIFO's
// writer; anything else found there (a FIFO, a device, a socket) or a larger file
// is recorded as "open <name> bad" and not opened. On failure errno is set and
// `why`, when given, holds the reason as one line.
std::FILE* open_file(const char* dos_name, const char* mode, std::string* why = nullptr);

// For readers that find an opened file unusable: records "open <name> bad".
void report_bad_file(const char* dos_name);

}  // namespace platform
