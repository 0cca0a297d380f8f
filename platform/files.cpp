// DOS-style names on a case-sensitive file system.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/regular_file.h"
#include "platform/files.h"
#include "platform/period_pc.h"
#include "platform/trace.h"

namespace platform {

namespace {

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool same_ignoring_case(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && b[i] == 0;
}

// The entry of `dir` that is `name` regardless of case: the exact spelling when
// it exists, else the first match in byte order, so that the choice does not
// depend on the order the file system lists the directory in. Empty when there
// is none.
std::string match_component(const std::string& dir, const std::string& name) {
    std::string exact = dir + "/" + name;
    if (exists(exact)) return name;
    DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
    if (!d) return {};
    std::vector<std::string> found;
    while (dirent* e = ::readdir(d)) {
        if (same_ignoring_case(name, e->d_name)) found.emplace_back(e->d_name);
    }
    ::closedir(d);
    if (found.empty()) return {};
    return *std::min_element(found.begin(), found.end());
}

std::vector<std::string> components(const char* dos_name) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = dos_name; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string current_directory() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

std::string executable_directory() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return current_directory();
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

// Follows `parts` from `base`, matching each existing component by case; from the
// first component that does not exist on, the rest is kept as given.
std::string follow(std::string base, const std::vector<std::string>& parts) {
    bool matching = true;
    for (const auto& part : parts) {
        std::string found = matching ? match_component(base, part) : std::string();
        if (found.empty()) matching = false;
        base += "/" + (found.empty() ? part : found);
    }
    return base;
}

}  // namespace

std::string data_directory() {
    std::string cwd = current_directory();
    if (!match_component(cwd, "demo.s3m").empty()) return cwd;
    const std::string exe = executable_directory();
#ifdef KELPO_DATA_FROM_BIN
    // An installed program: the data in the prefix's share folder.
    if (match_component(exe, "demo.s3m").empty()) {
        const std::string installed = exe + "/" KELPO_DATA_FROM_BIN;
        if (!match_component(installed, "demo.s3m").empty()) return installed;
    }
#endif
    return exe;
}

std::string resolve_path(const char* dos_name) {
    bool absolute = dos_name[0] == '/' || dos_name[0] == '\\';
    return follow(absolute ? std::string() : data_directory(), components(dos_name));
}

std::FILE* open_file(const char* dos_name, const char* mode, std::string* why) {
    std::string path = resolve_path(dos_name);
    const bool reading = std::strcmp(mode, "r") == 0 || std::strcmp(mode, "rb") == 0;
    // fopen opens a directory for reading on Linux; its reads then fail, which a
    // reader would take for a damaged file. For a DOS program it is not a file.
    std::FILE* file = nullptr;
    if (is_directory(path))
        errno = EISDIR;
    else if (reading)
        file = fileio::fopen_regular(path.c_str());
    else
        file = std::fopen(path.c_str(), mode);
    const int error = errno;
    // A FIFO or a device would make the reader wait or read without end: a file
    // that is there but cannot be used.
    const bool unusable = !file && reading && (error == EINVAL || error == EFBIG);
    if (!file && why)
        *why = error == EINVAL && unusable ? "not a regular file"
               : error == EFBIG            ? "larger than 1 GiB"
                                           : std::strerror(error);
    trace_event("open %s %s", dos_name, file ? "ok" : unusable ? "bad" : "missing");
    if (file) {
        // The period PC's disk takes its time to find and read the file.
        struct stat st;
        pc::file_read(dos_name,
                      stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0);
    }
    errno = error;
    return file;
}

void report_bad_file(const char* dos_name) { trace_event("open %s bad", dos_name); }

}  // namespace platform
