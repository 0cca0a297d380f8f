// Loads and saves scenes by the paths a user gives.
#include "tools/scenetool/scene_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>

#include "fileio/atomic_file.h"
#include "fileio/regular_file.h"
#include "scene/io/in_directory.h"

namespace scenetool {

namespace {

namespace fs = std::filesystem;

// What the engine or the system says went wrong, "" for nothing.
using Outcome = std::string;

Outcome engine_outcome(int code) { return code == err_ok ? "" : scene_error_text(code); }

Outcome system_outcome() { return std::strerror(errno); }

// Whether the engine, given the whole path, takes the format from the same
// "." as from the file's own name: always by the last "." (opt_compat), by the
// first only when no directory of the path has one.
bool path_names_format(const std::string& path) {
    if (scene_get_options() & opt_compat) return true;
    const std::string dir = fs::path(path).parent_path().string();
    return dir.find('.') == std::string::npos;
}

// The current directory is the process's: one thread at a time changes it, and
// the threads of a batch work with absolute paths meanwhile.
std::mutex directory_change;

// Runs `op` with a name the engine reads the format from rightly: the path
// itself where it can, else the file's own name while the file's directory is
// current.
Outcome in_directory_of(const std::string& path, const std::function<Outcome(const char*)>& op) {
    fs::path p(path);
    std::string name = p.filename().string();
    fs::path dir = p.parent_path();
    if (dir.empty() || path_names_format(path)) return op(path.c_str());
    std::lock_guard<std::mutex> lock(directory_change);
    InDirectory here(dir.string());
    if (!here.entered()) {
        errno = here.error();
        // A directory that is not there holds no file: said as the engine says it.
        if (here.failed_to_enter() && (errno == ENOENT || errno == ENOTDIR))
            return engine_outcome(err_nofile);
        return system_outcome();
    }
    Outcome outcome = op(name.c_str());
    if (!here.leave() && outcome.empty()) outcome = system_outcome();
    return outcome;
}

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
    return in_directory_of(path, [scene](const char* name) {
        errno = 0;
        return load_outcome(scene_load(name, scene), name);
    });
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
    // The engine writes the temporary file by its name, in its directory.
    Outcome outcome = in_directory_of(out.temp_path(), [scene](const char* name) {
        errno = 0;
        return save_outcome(scene_save(name, scene));
    });
    if (!outcome.empty()) return outcome;
    return out.commit(&why) ? "" : why;
}

}  // namespace scenetool
