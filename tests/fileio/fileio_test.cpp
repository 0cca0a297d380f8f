// Bounded reading and files replaced whole, on real special files, links, modes,
// a write that the file size limit makes fail, and signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileio/atomic_file.h"
#include "fileio/regular_file.h"

namespace {

namespace fs = std::filesystem;

class FileioTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelpo-fileio-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::string text_of(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

// ---- bounded reading -------------------------------------------------------

struct Special {
    const char* name;
    const char* why;
    int error;
};

class SpecialFileTest : public FileioTest, public ::testing::WithParamInterface<Special> {};

// Each is refused at once: the open does not wait for a FIFO's writer, and
// nothing is read from a device that never ends.
TEST_P(SpecialFileTest, IsRefusedWithoutWaitingOrReading) {
    const Special& s = GetParam();
    const std::string p = path(s.name);
    const std::string kind = s.name;
    if (kind == "fifo") {
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
    }
    if (kind == "zero") fs::create_symlink("/dev/zero", p);
    if (kind == "urandom") fs::create_symlink("/dev/urandom", p);
    if (kind == "dir") fs::create_directory(p);
    if (kind == "socket") {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    std::string why;
    errno = 0;
    EXPECT_EQ(fileio::open_regular(p.c_str(), &why), -1);
    EXPECT_EQ(errno, s.error);
    EXPECT_EQ(why, s.why);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(fileio::read_file(p.c_str(), &bytes, &why));
    EXPECT_TRUE(bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFileTest,
                         ::testing::Values(Special{"fifo", "not a regular file", EINVAL},
                                           Special{"zero", "not a regular file", EINVAL},
                                           Special{"urandom", "not a regular file", EINVAL},
                                           Special{"socket", "not a regular file", EINVAL},
                                           Special{"dir", "Is a directory", EISDIR}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stream opened by someone else (the music kit takes one) is held to the same
// rule: a FIFO's stream is refused, not read until its writer stops.
TEST_F(FileioTest, StreamOfAFifoIsRefused) {
    const std::string p = path("fifo");
    ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
    int fd = ::open(p.c_str(), O_RDWR);  // a writer of its own: reads would block for ever
    ASSERT_GE(fd, 0);
    std::FILE* stream = ::fdopen(fd, "rb");
    std::vector<uint8_t> bytes;
    std::string why;
    EXPECT_FALSE(fileio::read_stream(stream, &bytes, &why));
    EXPECT_EQ(why, "not a regular file");
    std::fclose(stream);
}

// Larger than the limit: refused before a byte is read (the file is sparse, so
// reading it would take long).
TEST_F(FileioTest, FileAboveTheLimitIsRefused) {
    const std::string p = path("huge.3ds");
    ASSERT_EQ(::truncate((std::ofstream(p), p.c_str()), fileio::max_data_file_size + 1), 0);
    std::string why;
    EXPECT_EQ(fileio::open_regular(p.c_str(), &why), -1);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(why, "larger than 1 GiB");
    // At the limit it opens.
    ASSERT_EQ(::truncate(p.c_str(), fileio::max_data_file_size), 0);
    int fd = fileio::open_regular(p.c_str(), &why);
    EXPECT_GE(fd, 0) << why;
    ::close(fd);
}

// From the stream's position to the end its size gives; a memory stream up to
// the limit.
TEST_F(FileioTest, ReadsFromThePositionToTheSize) {
    const std::string p = path("data");
    std::ofstream(p) << "0123456789";
    std::FILE* f = fileio::fopen_regular(p.c_str());
    ASSERT_NE(f, nullptr);
    std::fseek(f, 3, SEEK_SET);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(fileio::read_stream(f, &bytes));
    std::fclose(f);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "3456789");

    char text[] = "abcdefgh";
    std::FILE* memory = ::fmemopen(text, 8, "r");
    bytes.clear();
    std::string why;
    EXPECT_FALSE(fileio::read_stream(memory, &bytes, &why, 7));
    EXPECT_EQ(why, "larger than 7 bytes");
    std::rewind(memory);
    EXPECT_TRUE(fileio::read_stream(memory, &bytes, &why, 8));
    EXPECT_EQ(bytes.size(), 8u);
    std::fclose(memory);
}

// ---- files replaced whole ----------------------------------------------------

// Through a link the file it points to is replaced; the link stays, and the
// file keeps its permission bits. A new file gets those of the umask.
TEST_F(FileioTest, ReplacesTheLinkedFileKeepingItsMode) {
    const std::string target = path("real.vrn"), link = path("link.vrn");
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    fs::create_symlink("real.vrn", link);
    std::string why;
    ASSERT_TRUE(fileio::write_file_atomically(link, "new", 3, &why)) << why;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(text_of(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0600));
    EXPECT_EQ(names(), (std::vector<std::string>{"link.vrn", "real.vrn"}));

    mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_TRUE(fileio::write_file_atomically(path("fresh.png"), "x", 1, &why)) << why;
    EXPECT_EQ(fs::status(path("fresh.png")).permissions(), fs::perms(0666 & ~mask));
}

// A write that fails (the file size limit stands in for a full disk) leaves the
// old file and no temporary one.
TEST_F(FileioTest, FailedWriteLeavesTheOldFileAlone) {
    const std::string out = path("out.glb");
    std::ofstream(out) << "old";
    std::vector<uint8_t> big(1 << 16, 7);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before;
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    const bool ok = fileio::write_file_atomically(out, big.data(), big.size(), &why);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(why, "File too large");
    EXPECT_EQ(text_of(out), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"out.glb"});
}

// Temporary files of a writer that was killed go; those of a writer still at
// work (it holds a lock) and files that only look alike stay.
TEST_F(FileioTest, StaleTemporaryFilesAreRemovedLiveOnesKept) {
    const std::string out = path("out.vrn");
    std::ofstream(path("out~tmp-Ab12Cd.vrn")) << "left by a SIGKILL";
    std::ofstream(path("out~tmp-mine.vrn")) << "a file of the user's";
    std::ofstream(path("other~tmp-Ab12Cd.vrn")) << "another file's";
    fileio::AtomicFile live;
    ASSERT_TRUE(live.open(out));
    fileio::ReplaceOptions options;
    options.remove_stale = true;
    fileio::AtomicFile next;
    ASSERT_TRUE(next.open(out, options));
    const std::vector<std::string> all = names();
    EXPECT_EQ(std::count(all.begin(), all.end(), "out~tmp-Ab12Cd.vrn"), 0);
    EXPECT_TRUE(fs::exists(live.temp_path()));
    EXPECT_TRUE(fs::exists(next.temp_path()));
    EXPECT_TRUE(fs::exists(path("out~tmp-mine.vrn")));
    EXPECT_TRUE(fs::exists(path("other~tmp-Ab12Cd.vrn")));
    EXPECT_EQ(fs::path(next.temp_path()).extension(), ".vrn");
}

// Every signal that ends a program by default and can be caught removes the
// temporary file, and the program still ends by the signal.
class SignalTest : public FileioTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalTest, RemovesTheTemporaryFileAndEndsByTheSignal) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const std::string out = path("out.vrn");
    pid_t child = ::fork();
    if (child == 0) {
        fileio::remove_temporaries_on_signals();
        fileio::AtomicFile file;
        if (!file.open(out) || !file.write("partial", 7)) ::_exit(3);
        (void)::write(ready[1], "x", 1);
        for (;;) ::pause();
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(names().size(), 1u);  // the temporary file
    ::kill(child, GetParam());
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_TRUE(names().empty());
    ::close(ready[0]);
    ::close(ready[1]);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGPIPE, SIGALRM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A target that is not a regular file is written into, never replaced: a FIFO
// and a socket get the bytes through their reader, a pipe named through
// /proc/self/fd (as /dev/stdout is) gets them too, and each stays what it was.
// With by_name, the caller writes a private temporary file by its name and
// commit() copies it into the stream.
struct StreamCase {
    const char* name;
    bool by_name;
};

class StreamTargetTest : public FileioTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamTargetTest, IsWrittenIntoAndStays) {
    const std::string kind = GetParam().name;
    const std::string p = path("out.png");
    int reader = -1, listener = -1, pipe_ends[2] = {-1, -1};
    mode_t type = 0;
    if (kind == "fifo") {
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
        reader = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);  // so the writer's open need not wait
        type = S_IFIFO;
    } else if (kind == "socket") {
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.c_str());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        type = S_IFSOCK;
    } else {
        ASSERT_EQ(::pipe(pipe_ends), 0);
        fs::create_symlink("/proc/self/fd/" + std::to_string(pipe_ends[1]), p);
        reader = pipe_ends[0];
        type = S_IFLNK;
    }
    std::string why;
    EXPECT_TRUE(fileio::can_replace(p, &why)) << why;
    fileio::ReplaceOptions options;
    options.by_name = GetParam().by_name;
    fileio::AtomicFile out;
    ASSERT_TRUE(out.open(p, options, &why)) << why;
    EXPECT_TRUE(out.streaming());
    if (options.by_name) {
        ASSERT_FALSE(out.temp_path().empty());
        EXPECT_EQ(fs::path(out.temp_path()).extension(), ".png");
        std::ofstream(out.temp_path(), std::ios::binary) << "picture";
    } else {
        EXPECT_TRUE(out.temp_path().empty());
        ASSERT_TRUE(out.write("picture", 7, &why)) << why;
    }
    const std::string temp = out.temp_path();
    ASSERT_TRUE(out.commit(&why)) << why;
    if (!temp.empty()) EXPECT_FALSE(fs::exists(temp));
    if (listener >= 0) reader = ::accept(listener, nullptr, nullptr);
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "picture");
    struct stat st;
    ASSERT_EQ(::lstat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, type);
    EXPECT_EQ(names(), std::vector<std::string>{"out.png"});
    for (int fd : {reader, listener, pipe_ends[1]})
        if (fd >= 0) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamTargetTest,
                         ::testing::Values(StreamCase{"fifo", false}, StreamCase{"socket", false},
                                           StreamCase{"pipe", false}, StreamCase{"fifo", true},
                                           StreamCase{"pipe", true}),
                         [](const auto& info) {
                             return std::string(info.param.name) +
                                    (info.param.by_name ? "_by_name" : "");
                         });

// A device stays a device (as root, /dev/null became a regular file), and a
// regular file reached through /proc/self/fd (a shell's "> out" or ">> log"
// behind /dev/stdout) is written at its end, the descriptor's file kept.
TEST_F(FileioTest, DevicesAndDescriptorFilesAreWrittenInto) {
    // A null device of the test's own where it may make one (as root, where the
    // fault showed), so that nothing of the system's is at stake.
    std::string device = path("null");
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) device = "/dev/null";
    std::string why;
    ASSERT_TRUE(fileio::write_file_atomically(device, "x", 1, &why)) << why;
    struct stat st;
    ASSERT_EQ(::stat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    if (device != "/dev/null") fs::remove(device);

    const std::string log = path("log");
    std::ofstream(log) << "head,";
    struct stat before;
    ASSERT_EQ(::stat(log.c_str(), &before), 0);
    int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
    const std::string link = path("stdout.png");
    fs::create_symlink("/proc/self/fd/" + std::to_string(fd), link);
    ASSERT_TRUE(fileio::write_file_atomically(link, "tail", 4, &why)) << why;
    ::close(fd);
    EXPECT_EQ(text_of(log), "head,tail");
    struct stat after;
    ASSERT_EQ(::stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(names(), (std::vector<std::string>{"log", "stdout.png"}));
}

// A directory is refused with the reason, and nothing is made beside it.
TEST_F(FileioTest, DirectoryTargetIsRefused) {
    fs::create_directory(path("frames"));
    fs::create_symlink("frames", path("link.png"));
    for (const char* name : {"frames", "link.png"}) {
        std::string why;
        errno = 0;
        EXPECT_FALSE(fileio::write_file_atomically(path(name), "x", 1, &why));
        EXPECT_EQ(errno, EISDIR);
        EXPECT_EQ(why, "Is a directory");
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"frames", "link.png"}));
    EXPECT_TRUE(fs::is_empty(path("frames")));
}

// The directory check before any output: missing, not a directory, or on a
// read-only file system.
TEST_F(FileioTest, DirectoryChecksTellWhy) {
    std::ofstream(path("file")) << "";
    std::string why;
    EXPECT_TRUE(fileio::directory_writable(dir_.string(), &why)) << why;
    EXPECT_FALSE(fileio::directory_writable(path("file"), &why));
    EXPECT_EQ(why, "Not a directory");
    EXPECT_FALSE(fileio::can_replace(path("file") + "/out.vrn", &why));
    EXPECT_EQ(why, "Not a directory");
    EXPECT_FALSE(fileio::can_replace(path("nowhere") + "/out.vrn", &why));
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_FALSE(fileio::can_replace(dir_.string(), &why));
    EXPECT_EQ(why, "Is a directory");
    EXPECT_TRUE(fileio::can_replace(path("out.vrn"), &why)) << why;
}

}  // namespace
