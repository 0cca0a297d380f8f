// Files replaced whole: a locked temporary file beside the target, renamed over
// it when complete, and removed on failure, on the usual signals and by the next
// writer when a killed one left it behind.
#include "fileio/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <vector>

namespace fileio {

namespace {

constexpr const char* temp_mark = "~tmp-";
constexpr size_t random_length = 6;  // mkstemp's XXXXXX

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

// The signals that remove temporary files stay blocked while one is being made
// and registered, so that none is made without being known.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
        pthread_sigmask(SIG_BLOCK, &set, &before_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_;
};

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

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& path, const ReplaceOptions& options, std::string* why) {
    discard();
    durable_ = options.durable;
    target_ = follow_links(path);
    if (target_.empty()) {
        if (why) *why = reason(errno);
        return false;
    }
    const std::string dir = dir_of(target_);
    const std::string leaf = target_.substr(dir.size());
    const size_t dot = leaf.find('.');
    const std::string stem = leaf.substr(0, dot);
    const std::string ext = !options.temp_extension.empty() ? options.temp_extension
                            : dot == std::string::npos      ? std::string()
                                                            : leaf.substr(dot);
    if (options.remove_stale) remove_stale(dir, stem, ext);

    struct stat old;
    const bool replacing = ::stat(target_.c_str(), &old) == 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = dir + stem + temp_mark + std::string(random_length, 'X') + ext;
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        SignalsHeld held;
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
        if (replacing) {
            if (old.st_uid != mine.st_uid || old.st_gid != mine.st_gid)
                (void)::fchown(fd, old.st_uid, old.st_gid);  // allowed only to some
            ::fchmod(fd, old.st_mode & 07777);
        } else {
            ::fchmod(fd, default_mode());
        }
        fd_ = fd;
        temp_ = name.data();
        slot_ = claim_slot(temp_.c_str());
        return true;
    }
    if (why) *why = "cannot make a temporary file that stays";
    return false;
}

bool AtomicFile::write(const void* data, size_t size, std::string* why) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        ssize_t n = ::write(fd_, bytes + done, size - done);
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

void AtomicFile::discard() {
    const int error = errno;  // the cause of a failure outlives its clean-up
    release_slot(slot_);
    slot_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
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
    const std::string target = follow_links(path);
    if (target.empty()) return failure(errno, why);
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return failure(EISDIR, why);
    return directory_writable(dir_of(target), why);
}

bool replace_file(const std::string& path, const void* data, size_t size,
                  const ReplaceOptions& options, std::string* why) {
    AtomicFile file;
    return file.open(path, options, why) && file.write(data, size, why) && file.commit(why);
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
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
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
