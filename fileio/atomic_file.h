// fileio/atomic_file.h: replacing a file whole, through a temporary name beside it.
//
// The new contents go into a temporary file in the same directory, which is
// renamed over the file when complete: a reader sees the old file or the new
// one, never a part, and a failure leaves the old file as it was. The temporary
// name is the file's own with "~tmp-XXXXXX" before its extension (the text from
// the first "." of its name): "out.vrn" is written as "out~tmp-a1B2c3.vrn", so a
// program that chooses the format by the extension can write the temporary
// file itself. The temporary file is made with O_EXCL under a random name, so a
// name planted beforehand (a link, say) is never opened.
//
// A target that is not a regular file is never replaced: a device, a FIFO or a
// socket (also when named through /dev/stdout or /proc/self/fd/N) is written
// into as a stream, and a directory is refused ("Is a directory").
#pragma once
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fileio {

struct ReplaceOptions {
    // fsync the file before the rename and its directory after it, so that the
    // new file and its name survive a crash of the system. Pictures of every
    // display refresh do without.
    bool durable = true;
    // First remove the temporary files of the same name that a writer killed on
    // the way (SIGKILL, a crash) left behind. A writer holds a lock on its
    // temporary file as long as it works on it, so those of a writer still
    // running are left alone.
    bool remove_stale = false;
    // The temporary name ends with this instead of the file's own extension
    // (with its "."), for a file whose name was given through a symbolic link
    // with an extension of its own.
    std::string temp_extension;
    // The caller writes the file by its name (temp_path()), also when the target
    // is a stream: the data then goes into a private temporary file in the
    // system's temporary directory, copied into the stream by commit().
    bool by_name = false;
};

class AtomicFile {
public:
    AtomicFile() = default;
    // Removes the temporary file unless commit() renamed it.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file for replacing `path`. A symbolic link at `path`
    // is followed: the file it points to is replaced and the link stays. The
    // temporary file gets the permission bits (and, where allowed, the owner) of
    // the file it replaces, or the usual ones of a new file. A stream target is
    // opened for writing instead (a FIFO waits for its reader, as a shell's
    // redirection does). False with `why`.
    bool open(const std::string& path, const ReplaceOptions& options = {},
              std::string* why = nullptr);

    // The temporary file (or the stream), open for writing.
    int fd() const { return fd_; }
    // Empty for a stream written directly.
    const std::string& temp_path() const { return temp_; }
    // The file that commit() replaces: `path` with its symbolic links followed.
    const std::string& target_path() const { return target_; }
    // Whether the target is written into as a stream rather than replaced.
    bool streaming() const { return stream_fd_ >= 0 || (fd_ >= 0 && temp_.empty()); }

    // Writes all of `data` at the end of the temporary file. False with `why`.
    bool write(const void* data, size_t size, std::string* why = nullptr);

    // Syncs (when durable), closes and renames the temporary file over the
    // target, then syncs the directory. False with `why`, the temporary file
    // removed and the target as it was. A stream is closed (after the copy of
    // a by_name temporary file); a failure then may have written part of it.
    bool commit(std::string* why = nullptr);

    // Removes the temporary file; the target stays as it was.
    void discard();

private:
    bool make_temp(const std::string& dir, const std::string& stem, const std::string& ext,
                   std::string* why);
    bool open_stream(const std::string& path, bool append, const ReplaceOptions& options,
                     std::string* why);

    int fd_ = -1;
    int stream_fd_ = -1;  // a stream written through a by_name temporary file
    int slot_ = -1;       // in the table of temporary files that signals remove
    bool durable_ = true;
    std::string temp_, target_;
};

// While one lives, the signals that remove temporary files wait (in this
// thread): for steps that must end together, such as a rename and the removal
// of what it replaced. Never around a wait without end (a FIFO's open).
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

// A file in place that belongs to a write not yet complete (the side files of a
// set, renamed before the file that names them): removed by the signal handlers
// until release(), so that an interrupted write leaves nothing of its own.
class RemovedOnSignal {
public:
    explicit RemovedOnSignal(std::string path);
    ~RemovedOnSignal() { release(); }
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
    const std::string& path() const { return path_; }
    void release();

private:
    std::string path_;
    int slot_ = -1;
};

// Whether files can be made in `dir`: it exists, is a directory and may be
// written (also on a read-only file system, which permission bits do not show).
// False with errno set and `why`.
bool directory_writable(const std::string& dir, std::string* why = nullptr);

// Whether `path` could be written: a stream target (device, FIFO, socket) that
// may be written, or a file whose directory (its symbolic links followed)
// exists and may be written; never a directory. False with errno set and `why`.
bool can_replace(const std::string& path, std::string* why = nullptr);

// `path` with the symbolic links at its end followed, as AtomicFile replaces
// it: the file a set of files written beside it belongs beside. Empty with
// errno set for a loop of links.
std::string resolve_target(const std::string& path);

// Whether AtomicFile writes into `path` as a stream instead of replacing it.
bool writes_as_stream(const std::string& path);

// The one way to write a whole file: `size` bytes at `data` as the new contents
// of `path`, through an AtomicFile (a private temporary name renamed over the
// target, or a stream written into). False with errno set and `why`.
bool write_file_atomically(const std::string& path, const void* data, size_t size,
                           std::string* why = nullptr, const ReplaceOptions& options = {});
bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes,
                           std::string* why = nullptr, const ReplaceOptions& options = {});

// Removes every temporary file that an AtomicFile holds at this moment. Safe in a
// signal handler.
void remove_temporaries();

// Handlers for the signals that end a program by default and can be caught
// (INT, TERM, HUP, QUIT, USR1, USR2, PIPE, ALRM) that remove the temporary
// files, then end the program as the signal would have without them.
void remove_temporaries_on_signals();

}  // namespace fileio
