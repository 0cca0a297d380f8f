// tests/fileio/small_fs.h: a tiny file system of the test's own, for full-disk and
// read-only cases.
//
// Mounting needs the right to (root, or CAP_SYS_ADMIN); where the test runs
// without it, mounted() is false and why() says so, for GTEST_SKIP.
#pragma once
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace fileio_test {

class SmallFs {
public:
    // A tmpfs of `kib` KiB at a fresh directory, read-only when asked.
    explicit SmallFs(int kib, bool read_only = false) {
        char pattern[] = "/tmp/kelpo-smallfs-XXXXXX";
        if (!::mkdtemp(pattern)) {
            why_ = std::strerror(errno);
            return;
        }
        path_ = pattern;
        const std::string options = "size=" + std::to_string(kib) + "k";
        unsigned long flags = MS_NOSUID | MS_NODEV | (read_only ? MS_RDONLY : 0);
        if (::mount("tmpfs", pattern, "tmpfs", flags, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::string("cannot mount a small tmpfs here (") + std::strerror(errno) + ")";
    }
    ~SmallFs() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    SmallFs(const SmallFs&) = delete;
    SmallFs& operator=(const SmallFs&) = delete;

    // Writes a file "filler" that takes all the room there is.
    void fill() const {
        const std::string filler = (path_ / "filler").string();
        std::FILE* f = std::fopen(filler.c_str(), "wb");
        if (!f) return;
        static const char block[512] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
        }
        std::fclose(f);
        // What a block did not fit may still take a few bytes.
        f = std::fopen(filler.c_str(), "ab");
        if (f) {
            while (std::fwrite(block, 1, 1, f) == 1 && std::fflush(f) == 0) {
            }
            std::fclose(f);
        }
    }

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace fileio_test
