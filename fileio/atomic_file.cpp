// Files replaced whole: a locked temporary file beside the target, renamed over
// it when complete, and removed on failure, on the usual signals and by the next
// writer when a killed one left it behind.
#include "fileio/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// The web build's C library has no kernel headers; its file system has no /proc.
#if __has_include(<linux/magic.h>)
#include <linux/magic.h>
#endif
#ifndef PROC_SUPER_MAGIC
#define PROC_SUPER_MAGIC 0x9fa0
#endif

namespace fileio {

namespace {

constexpr const char* temp_mark = "~tmp-";
constexpr size_t random_length = 6;  // mkstemp's XXXXXX

// The signals whose default action ends the program and which a handler may
// catch: each removes the temporary files first.
constexpr int cleaned_signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM};

// The temporary files of live AtomicFiles, for the signal handler: each slot
// holds the name's characters or null. A writer with more files open at once
// than there are slots has the rest removed only by itself and the next writer.
constexpr int num_slots = 64;
std::atomic<const char*> pending[num_slots];

int claim_slot(const char* name) {
    for (int i = 0; i < num_slots; ++i) {
        const char* expected = nullptr;
        if (pending[i].compare_exchange_strong(expected, name)) return i;
    }
    return -1;
}

void release_slot(int slot) {
    if (slot >= 0) pending[slot].store(nullptr);
}

std::string reason(int error) { return std::strerror(error); }

// The directory part of `path` with its slash ("" for a bare name), and the rest.
std::string dir_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// `path` with every symbolic link at its end followed (a dangling link gives the
// path it points to). Empty with errno set for a loop of links.
std::string follow_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buf[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) return path;
        std::string link(buf, static_cast<size_t>(n));
        path = link[0] == '/' ? link : dir_of(path) + link;
    }
    errno = ELOOP;
    return {};
}

// Whether a symbolic link on the way from `path` to its file is one of the
// kernel's links to an open descriptor's file (/proc/self/fd/N, also reached as
// /dev/stdout or /dev/fd/N): their text names the file, but the descriptor's
// owner (a shell's "> out" or ">> log") expects it written into, not replaced.
bool through_descriptor(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
        const std::string dir = dir_of(path);
        struct statfs fs;
        if (::statfs(dir.empty() ? "." : dir.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC)
            return true;
        char buf[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) return false;
        std::string link(buf, static_cast<size_t>(n));
        path = link[0] == '/' ? link : dir + link;
    }
    return false;
}

// Whether `path`, which stat found as `given`, is a regular file that an open
// descriptor holds: written into, not replaced.
bool descriptor_file(const std::string& path, const struct stat& given) {
    if (!S_ISREG(given.st_mode)) return false;
    if (through_descriptor(path)) return true;
    const std::string target = follow_links(path);
    struct stat st;
    return target.empty() || ::stat(target.c_str(), &st) != 0 || st.st_dev != given.st_dev ||
           st.st_ino != given.st_ino;
}

bool random_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether `name` is stem + "~tmp-" + six characters + extension.
bool is_temp_name(const std::string& name, const std::string& stem, const std::string& ext) {
    const std::string head = stem + temp_mark;
    if (name.size() != head.size() + random_length + ext.size()) return false;
    if (name.compare(0, head.size(), head) != 0) return false;
    if (name.compare(head.size() + random_length, ext.size(), ext) != 0) return false;
    for (size_t i = 0; i < random_length; ++i)
        if (!random_char(name[head.size() + i])) return false;
    return true;
}

// Removes the temporary files for `stem` + `ext` in `dir` that nobody holds
// locked: their writers are gone. Only our own regular files are touched.
void remove_stale(const std::string& dir, const std::string& stem, const std::string& ext) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        if (is_temp_name(e->d_name, stem, ext)) names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : names) {
        const std::string path = dir + name;
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st, now;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &now) == 0 &&
            now.st_ino == st.st_ino && now.st_dev == st.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// The permission bits of a new file under the current umask.
mode_t default_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The stem and extension of a file's own name: the extension is the text from
// the first "." on, or `given` when that is not empty.
void split_name(const std::string& leaf, const std::string& given, std::string* stem,
                std::string* ext) {
    const size_t dot = leaf.find('.');
    *stem = leaf.substr(0, dot);
    *ext = !given.empty() ? given : dot == std::string::npos ? std::string() : leaf.substr(dot);
}

// Opens a stream target for writing: a socket is connected to, anything else
// opened (a FIFO waits here for its reader). -1 with errno set.
int open_for_writing(const std::string& path, bool socket, bool append) {
    if (socket) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        return fd;
    }
    for (;;) {
        int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0));
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

bool write_all(int fd, const uint8_t* bytes, size_t size, std::string* why) {
    for (size_t done = 0; done < size;) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            if (why) *why = reason(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& path, const ReplaceOptions& options, std::string* why) {
    discard();
    durable_ = options.durable;
    // What the name leads to, as the kernel follows it: a directory is refused,
    // and any other file that is not a regular one is a stream.
    struct stat given;
    const bool exists = ::stat(path.c_str(), &given) == 0;
    if (exists && S_ISDIR(given.st_mode)) {
        errno = EISDIR;
        if (why) *why = reason(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(given.st_mode)) return open_stream(path, false, options, why);
    target_ = follow_links(path);
    if (target_.empty()) {
        if (why) *why = reason(errno);
        return false;
    }
    // The file an open descriptor holds is written into at its end.
    if (exists && descriptor_file(path, given)) return open_stream(path, true, options, why);
    struct stat old;
    const bool replacing = ::stat(target_.c_str(), &old) == 0;

    const std::string dir = dir_of(target_);
    std::string stem, ext;
    split_name(target_.substr(dir.size()), options.temp_extension, &stem, &ext);
    if (options.remove_stale) remove_stale(dir, stem, ext);
    if (!make_temp(dir, stem, ext, why)) return false;
    if (replacing) {
        struct stat mine;
        if (::fstat(fd_, &mine) == 0 && (old.st_uid != mine.st_uid || old.st_gid != mine.st_gid))
            (void)::fchown(fd_, old.st_uid, old.st_gid);  // allowed only to some
        ::fchmod(fd_, old.st_mode & 07777);
    } else {
        ::fchmod(fd_, default_mode());
    }
    return true;
}

bool AtomicFile::make_temp(const std::string& dir, const std::string& stem, const std::string& ext,
                           std::string* why) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = dir + stem + temp_mark + std::string(random_length, 'X') + ext;
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        SignalsHeld held;
        // O_EXCL: a name someone placed there first (a link, say) is never used.
        int fd = ::mkostemps(name.data(), static_cast<int>(ext.size()), O_CLOEXEC);
        if (fd < 0) {
            if (why) *why = reason(errno);
            return false;
        }
        // The lock tells a later writer's clean-up that this file is in use. A
        // clean-up that came between creating and locking it removed the name:
        // then another one is made.
        struct stat mine, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &mine) != 0 ||
            ::lstat(name.data(), &named) != 0 || mine.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        temp_ = name.data();
        slot_ = claim_slot(temp_.c_str());
        return true;
    }
    if (why) *why = "cannot make a temporary file that stays";
    return false;
}

bool AtomicFile::open_stream(const std::string& path, bool append, const ReplaceOptions& options,
                             std::string* why) {
    struct stat st;
    const bool socket = ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    int fd = open_for_writing(path, socket, append);
    if (fd < 0) {
        if (why) *why = reason(errno);
        return false;
    }
    target_ = path;
    if (!options.by_name) {
        fd_ = fd;
        return true;
    }
    // The caller's writer needs a name: a private file in the temporary
    // directory, named as the target for its extension.
    stream_fd_ = fd;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    if (dir.back() != '/') dir += '/';
    std::string stem, ext;
    split_name(path.substr(dir_of(path).size()), options.temp_extension, &stem, &ext);
    if (make_temp(dir, stem.empty() ? "stream" : stem, ext, why)) return true;
    const int error = errno;
    discard();
    errno = error;
    return false;
}

bool AtomicFile::write(const void* data, size_t size, std::string* why) {
    return write_all(fd_, static_cast<const uint8_t*>(data), size, why);
}

bool AtomicFile::commit(std::string* why) {
    if (fd_ < 0) {
        if (why) *why = reason(EBADF);
        return false;
    }
    auto fail = [&](int error) {
        if (why) *why = reason(error);
        discard();
        errno = error;
        return false;
    };
    if (temp_.empty()) {
        // A stream: no rename, nothing to sync, and the close reports what a
        // device or a reader's end made fail.
        int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) return fail(errno);
        return true;
    }
    if (stream_fd_ >= 0) {
        // The caller's writer filled the private file: its bytes go into the
        // stream, and the file goes.
        std::vector<uint8_t> block(1 << 16);
        for (off_t at = 0;;) {
            ssize_t n = ::pread(fd_, block.data(), block.size(), at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(errno);
            if (n == 0) break;
            std::string ignored;
            if (!write_all(stream_fd_, block.data(), size_t(n), &ignored)) return fail(errno);
            at += n;
        }
        int closed = ::close(stream_fd_);
        stream_fd_ = -1;
        if (closed != 0) return fail(errno);
        discard();
        return true;
    }
    if (durable_) {
        // Synced and renamed while the lock is held; a close after fsync has
        // nothing left to report.
        if (::fsync(fd_) != 0) return fail(errno);
        if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
        release_slot(slot_);
        slot_ = -1;
        ::close(fd_);
        fd_ = -1;
        // The directory holds the new name only once it is synced too. The file
        // is in place by now, so a directory that cannot be synced is no failure.
        const std::string dir = dir_of(target_);
        int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    } else {
        // Without fsync, a failed write may be reported only by the close.
        int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) return fail(errno);
        if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
        release_slot(slot_);
        slot_ = -1;
    }
    temp_.clear();
    return true;
}

// The signals that remove temporary files also stay blocked while one is being
// made and registered, so that none is made without being known.
SignalsHeld::SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : cleaned_signals) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &before_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

RemovedOnSignal::RemovedOnSignal(std::string path) : path_(std::move(path)) {
    slot_ = claim_slot(path_.c_str());
}

void RemovedOnSignal::release() {
    release_slot(slot_);
    slot_ = -1;
}

void AtomicFile::discard() {
    const int error = errno;  // the cause of a failure outlives its clean-up
    release_slot(slot_);
    slot_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (stream_fd_ >= 0) ::close(stream_fd_);
    stream_fd_ = -1;
    temp_.clear();
    errno = error;
}

namespace {

bool failure(int error, std::string* why) {
    errno = error;
    if (why) *why = reason(error);
    return false;
}

}  // namespace

bool directory_writable(const std::string& dir, std::string* why) {
    const char* d = dir.empty() ? "." : dir.c_str();
    struct stat st;
    if (::stat(d, &st) != 0) return failure(errno, why);
    if (!S_ISDIR(st.st_mode)) return failure(ENOTDIR, why);
    if (::faccessat(AT_FDCWD, d, W_OK | X_OK, AT_EACCESS) != 0) return failure(errno, why);
    return true;
}

bool can_replace(const std::string& path, std::string* why) {
    struct stat given;
    const bool exists = ::stat(path.c_str(), &given) == 0;
    if (exists && S_ISDIR(given.st_mode)) return failure(EISDIR, why);
    if (exists && (!S_ISREG(given.st_mode) || descriptor_file(path, given))) {
        // A stream, written into (see AtomicFile::open).
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return failure(errno, why);
        return true;
    }
    const std::string target = follow_links(path);
    if (target.empty()) return failure(errno, why);
    return directory_writable(dir_of(target), why);
}

std::string resolve_target(const std::string& path) { return follow_links(path); }

bool writes_as_stream(const std::string& path) {
    struct stat given;
    if (::stat(path.c_str(), &given) != 0 || S_ISDIR(given.st_mode)) return false;
    return !S_ISREG(given.st_mode) || descriptor_file(path, given);
}

bool write_file_atomically(const std::string& path, const void* data, size_t size, std::string* why,
                           const ReplaceOptions& options) {
    AtomicFile file;
    return file.open(path, options, why) && file.write(data, size, why) && file.commit(why);
}

bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes,
                           std::string* why, const ReplaceOptions& options) {
    return write_file_atomically(path, bytes.data(), bytes.size(), why, options);
}

void remove_temporaries() {
    for (auto& slot : pending)
        if (const char* name = slot.load()) ::unlink(name);
}

namespace {

void on_signal(int sig) {
    int saved = errno;
    remove_temporaries();
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // Blocked while the handler runs: delivered, with its default action, when
    // it returns.
    ::raise(sig);
    errno = saved;
}

}  // namespace

void remove_temporaries_on_signals() {
    for (int sig : cleaned_signals) {
        struct sigaction old;
        // A signal ignored from the start (nohup) stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace fileio
