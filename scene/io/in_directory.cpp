// Entering a scene file's directory and returning from it.
#include "scene/io/in_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// The old directory is opened before chdir, since afterwards "." would name the new one.
InDirectory::InDirectory(const std::string& dir)
    : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0) {
        error_ = errno;
        return;
    }
    if (::chdir(dir.c_str()) != 0) {
        error_ = errno;
        failed_to_enter_ = true;
        return;
    }
    entered_ = true;
}

InDirectory::~InDirectory() {
    if (entered_) leave();
    if (previous_ >= 0) ::close(previous_);
}

bool InDirectory::leave() {
    if (!entered_) return true;
    // Cleared before the attempt, so the destructor does not repeat a return that failed.
    entered_ = false;
    return ::fchdir(previous_) == 0;
}
