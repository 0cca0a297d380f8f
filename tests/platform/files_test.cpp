// DOS file names: separators, case, the data directory, and the trace of opens.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace {

namespace fs = std::filesystem;

// A data directory of its own, made the current directory for the test.
class DataDirectory : public PlatformTest {
protected:
    // The old working directory has to be saved before current_path(dir_) replaces it. The process
    // id in the name keeps test processes running at the same time apart, and remove_all clears
    // what an earlier run may have left under it. DEMO.S3M is the file that makes data_directory()
    // accept the current directory.
    void SetUp() override {
        PlatformTest::SetUp();
        old_cwd_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("platform-files-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Texture");
        touch("DEMO.S3M");
        touch("Texture/o-Kelp.gif");
        // A directory with a file's name, for the test that open_file() refuses it.
        fs::create_directories(dir_ / "Texture/sub.gif");
        fs::current_path(dir_);
    }

    void TearDown() override {
        // Leave the directory before deleting it: with a deleted working directory, the next
        // test's fs::current_path() would throw.
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
        PlatformTest::TearDown();
    }

    // The stream is a temporary, so the file is written and closed by the end of the statement.
    // The parent directory must already exist, since ofstream does not create it.
    void touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }

    std::string in_dir(const std::string& name) { return (dir_ / name).string(); }

    fs::path old_cwd_, dir_;
};

TEST_F(DataDirectory, ComponentsMatchWithoutRegardToCase) {
    struct Case {
        const char* dos_name;
        const char* path;
    };
    for (Case c : {
             Case{"TEXTURE\\O-KELP.GIF", "Texture/o-Kelp.gif"},
             Case{"texture/O-kelp.GIF", "Texture/o-Kelp.gif"},
             Case{"TEXTURE\\\\O-KELP.GIF", "Texture/o-Kelp.gif"},  // doubled separator
             Case{"demo.s3m", "DEMO.S3M"},
             // Components that do not exist keep their spelling, from there on.
             Case{"TEXTURE\\NEW.GIF", "Texture/NEW.GIF"},
             Case{"NODIR\\o-kelp.gif", "NODIR/o-kelp.gif"},
         }) {
        EXPECT_EQ(platform::resolve_path(c.dos_name), in_dir(c.path)) << c.dos_name;
    }
}

TEST_F(DataDirectory, AnExactSpellingWinsOverOtherCases) {
    // This needs a case-sensitive file system, where the new file stands beside o-Kelp.gif. In the
    // last check below both match without regard to case, and 'O' (0x4F) sorts before 'o' (0x6F),
    // so O-KELP.GIF is taken.
    touch("Texture/O-KELP.GIF");
    EXPECT_EQ(platform::resolve_path("TEXTURE\\o-Kelp.gif"), in_dir("Texture/o-Kelp.gif"));
    EXPECT_EQ(platform::resolve_path("TEXTURE\\O-KELP.GIF"), in_dir("Texture/O-KELP.GIF"));
    // Neither spelling exact: the first in byte order, whatever the listing order.
    EXPECT_EQ(platform::resolve_path("TEXTURE\\o-kelp.GIF"), in_dir("Texture/O-KELP.GIF"));
}

TEST_F(DataDirectory, WithoutDemoS3mTheExecutablesDirectoryIsUsed) {
    EXPECT_EQ(platform::data_directory(), dir_.string());
    fs::remove(dir_ / "DEMO.S3M");
    // The link names the running test binary, so the expected directory does not depend on the
    // current one.
    fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(platform::data_directory(), exe.parent_path().string());
    EXPECT_EQ(platform::resolve_path("X"), (exe.parent_path() / "X").string());
}

TEST_F(DataDirectory, AbsoluteNamesStayAbsolute) {
    // The path starts at the root and not in the data directory, but its components are still
    // matched without regard to case.
    std::string name = in_dir("TEXTURE/O-KELP.GIF");
    EXPECT_EQ(platform::resolve_path(name.c_str()), in_dir("Texture/o-Kelp.gif"));
}

TEST_F(DataDirectory, OpensAreTracedWithTheNameAsGiven) {
    start_trace();
    std::FILE* f = platform::open_file("TEXTURE\\O-KELP.GIF", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    EXPECT_EQ(platform::open_file("TEXTURE\\NONE.GIF", "rb"), nullptr);
    // Adds a "bad" line without opening anything. The 0 in front of the lines is the show time, as
    // nothing here waits.
    platform::report_bad_file("TEXTURE\\O-KELP.GIF");
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"0 open TEXTURE\\O-KELP.GIF ok",
                                                       "0 open TEXTURE\\NONE.GIF missing",
                                                       "0 open TEXTURE\\O-KELP.GIF bad"}));
}

TEST_F(DataDirectory, ADirectoryIsNotAFile) {
    start_trace();
    // On Linux fopen() can open a directory for reading and only the reads fail, so a null result
    // here takes a check by open_file() itself. The trace calls it missing, and errno tells the
    // two apart.
    EXPECT_EQ(platform::open_file("TEXTURE\\SUB.GIF", "rb"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"0 open TEXTURE\\SUB.GIF missing"}));
}

}  // namespace
