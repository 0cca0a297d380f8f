// Loads and saves scenes by the paths a user gives.
#include "tools/scenetool/scene_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "fileio/atomic_file.h"
#include "fileio/regular_file.h"

namespace scenetool {

namespace {

namespace fs = std::filesystem;

// What the engine or the system says went wrong, "" for nothing.
using Outcome = std::string;

Outcome engine_outcome(int code) { return code == err_ok ? "" : scene_error_text(code); }

Outcome system_outcome() { return std::strerror(errno); }

// The engine says "file not found" for every file it cannot open; the system
// tells why when the file is there (no permission, a FIFO, a device).
Outcome load_outcome(int code, const char* name) {
    if (code != err_nofile) return engine_outcome(code);
    std::string why;
    int fd = fileio::open_regular(name, &why);
    if (fd >= 0) {
        ::close(fd);
        return engine_outcome(code);
    }
    return errno == ENOENT ? engine_outcome(code) : why;
}

// The engine's save writes its file and closes it; what failed on the way (a
// full disk, say) is in errno, where its code says only "internal error".
Outcome save_outcome(int code) {
    if (code == err_internal && errno != 0) return system_outcome();
    return engine_outcome(code);
}

// The extension of a path's own name: the text from the first "." on.
std::string extension_of(const std::string& path) {
    const std::string leaf = fs::path(path).filename().string();
    const size_t dot = leaf.find('.');
    return dot == std::string::npos ? std::string() : leaf.substr(dot);
}

}  // namespace

std::string load_scene(const std::string& path, Scene* scene) {
    errno = 0;
    return load_outcome(scene_load(path.c_str(), scene), path.c_str());
}

std::string check_output(const std::string& path) {
    std::string why;
    return fileio::can_replace(path, &why) ? "" : why;
}

std::string save_scene(const std::string& path, Scene* scene) {
    // The engine chooses the format by the extension of the name as given, also
    // when that is a link to a file named otherwise.
    const std::string ext = extension_of(path);
    if (ext.empty()) return engine_outcome(err_badformat);
    fileio::ReplaceOptions options;
    options.remove_stale = true;
    options.temp_extension = ext;
    options.by_name = true;  // the engine writes by name, also into a stream
    fileio::AtomicFile out;
    std::string why;
    if (!out.open(path, options, &why)) return why;
    // The engine writes the temporary file by its name, which ends as OUT's.
    errno = 0;
    Outcome outcome = save_outcome(scene_save(out.temp_path().c_str(), scene));
    if (!outcome.empty()) return outcome;
    return out.commit(&why) ? "" : why;
}

}  // namespace scenetool
