#include "tools/scenetool/scene_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "scene/io/in_directory.h"

namespace scenetool {

namespace {

namespace fs = std::filesystem;

// What the engine or the system says went wrong, "" for nothing.
using Outcome = std::string;

Outcome engine_outcome(int code) { return code == err_ok ? "" : scene_error_text(code); }

Outcome system_outcome() { return std::strerror(errno); }

// Runs `op` with the file's own name while the file's directory is current.
Outcome in_directory_of(const std::string& path, const std::function<Outcome(const char*)>& op) {
    fs::path p(path);
    std::string name = p.filename().string();
    fs::path dir = p.parent_path();
    if (dir.empty()) return op(name.c_str());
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

// New files get the usual permissions, not the owner-only ones of a temporary
// file.
void give_default_mode(int fd) {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

// Saves under a free temporary name that keeps the extension (the engine chooses
// the format by it), then renames. The name has no "." before the extension.
Outcome save_by_rename(const char* name, Scene* scene) {
    const char* dot = std::strchr(name, '.');
    if (!dot) return engine_outcome(err_badformat);
    std::string pattern = std::string(name, dot) + "-XXXXXX" + dot;
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    int fd = mkstemps(temp.data(), static_cast<int>(std::strlen(dot)));
    if (fd < 0) return system_outcome();
    give_default_mode(fd);
    close(fd);
    Outcome outcome = engine_outcome(scene_save(temp.data(), scene));
    if (outcome.empty() && std::rename(temp.data(), name) != 0) outcome = system_outcome();
    if (!outcome.empty()) std::remove(temp.data());
    return outcome;
}

}  // namespace

std::string load_scene(const std::string& path, Scene* scene) {
    return in_directory_of(
        path, [scene](const char* name) { return engine_outcome(scene_load(name, scene)); });
}

std::string save_scene(const std::string& path, Scene* scene) {
    return in_directory_of(path, [scene](const char* name) { return save_by_rename(name, scene); });
}

}  // namespace scenetool
