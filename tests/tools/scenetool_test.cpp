// scenetool run as a user runs it: each command on good, missing and corrupt
// files, the help texts, and the exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "tests/scene/io/sample_scenes.h"
#include "tests/scene/io/scene_files.h"

namespace {

namespace fs = std::filesystem;
using scene_io_test::temp_dir;
using scene_io_test::write_temp;

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs scenetool with the arguments; standard output goes to `out_path` (a
// file of the test's own when empty).
Outcome scenetool(const std::vector<std::string>& args, std::string out_path = "") {
    const fs::path out_file = temp_dir() / "stdout.txt", err_file = temp_dir() / "stderr.txt";
    if (out_path.empty()) out_path = out_file.string();
    std::vector<char*> argv{const_cast<char*>(KELPO_SCENETOOL)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    Outcome r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    if (out_path == out_file.string()) r.out = read_text(out_file);
    r.err = read_text(err_file);
    return r;
}

// The engine's own dumps of a scene file, through its interface.
std::string engine_dumps(const std::string& path, float frame = 0) {
    scene_init(opt_hierarchy | opt_morph | opt_transform);
    scene_io_test::OwnedScene scene;
    EXPECT_EQ(scene_load(path.c_str(), scene.scene), 0);
    scene_set_current(scene.scene);
    if (frame != 0) {
        EXPECT_EQ(scene_set_frame(frame), 0);
        EXPECT_EQ(scene_update(), 0);
    }
    testing::internal::CaptureStdout();
    scene_dump_world();
    scene_dump_keyframer();
    std::string text = testing::internal::GetCapturedStdout();
    scene_done();
    return text;
}

std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ScenetoolTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_dir() / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_);
        scene_3ds_ = (dir_ / "scene.3ds").string();
        std::vector<uint8_t> bytes = writer3ds::write_file(scene_io_test::feature_scene());
        std::ofstream(scene_3ds_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    fs::path dir_;
    std::string scene_3ds_;
};

// ---- help and usage -------------------------------------------------------

TEST_F(ScenetoolTest, HelpNamesEveryCommandAndTheExitStatuses) {
    for (const char* flag : {"--help", "-h"}) {
        Outcome r = scenetool({flag});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: scenetool COMMAND", 0), 0u) << r.out;
        for (const char* text : {"dump FILE", "convert IN OUT", "info FILE", "Exit status"})
            EXPECT_NE(r.out.find(text), std::string::npos) << text;
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(ScenetoolTest, EachCommandHasItsOwnHelp) {
    struct Case {
        std::vector<std::string> args;
        const char* usage;
    };
    for (const Case& c : std::vector<Case>{
             {{"dump", "--help"}, "usage: scenetool dump [--strict] [--frame N] FILE\n"},
             {{"convert", "a.3ds", "-h"}, "usage: scenetool convert [--strict] IN OUT\n"},
             {{"info", "--help"}, "usage: scenetool info [--strict] [--frame N] FILE\n"}}) {
        Outcome r = scenetool(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
    }
}

TEST_F(ScenetoolTest, VersionIsTheProjectVersion) {
    Outcome r = scenetool({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("scenetool ") + KELPO_VERSION + "\n");
}

TEST_F(ScenetoolTest, UsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {{}, "scenetool: no command given\n"},
             {{"frobnicate"}, "scenetool: unknown command 'frobnicate'\n"},
             {{"dump"}, "scenetool: dump takes FILE (usage: scenetool dump FILE)\n"},
             {{"convert", "a.3ds"},
              "scenetool: convert takes IN OUT (usage: scenetool convert IN OUT)\n"},
             {{"info", "a.3ds", "b.3ds"},
              "scenetool: info takes FILE (usage: scenetool info FILE)\n"},
             {{"dump", "--frame"}, "scenetool: --frame needs a frame number\n"},
             {{"dump", "--frame", "ten", "a.3ds"},
              "scenetool: --frame takes a number, not 'ten'\n"},
             {{"info", "--frame", "nan", "a.3ds"},
              "scenetool: --frame takes a number, not 'nan'\n"},
             {{"convert", "--frame", "1", "a.3ds", "b.vrn"},
              "scenetool: convert takes no option '--frame'\n"},
             {{"dump", "--fast", "a.3ds"}, "scenetool: dump takes no option '--fast'\n"}}) {
        Outcome r = scenetool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string(c.message) + "Try 'scenetool --help'.\n");
        EXPECT_EQ(r.out, "");
    }
}

// ---- dump and info --------------------------------------------------------

// Also through a directory whose name has dots, which the engine alone would
// take for the extension.
TEST_F(ScenetoolTest, DumpPrintsTheEnginesTwoDumps) {
    fs::path dotted = dir_ / "v1.2.scenes";
    fs::create_directories(dotted);
    fs::copy_file(scene_3ds_, dotted / "scene.3ds");
    Outcome r = scenetool({"dump", (dotted / "scene.3ds").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, engine_dumps(scene_3ds_));
    EXPECT_NE(r.out.find("<<end of keyframer tree>>"), std::string::npos);
}

TEST_F(ScenetoolTest, InfoCountsWhatTheSceneHolds) {
    const std::string path = std::string(KELPO_VRN_CORPUS) + "/full_scene.vrn";
    Outcome r = scenetool({"info", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, path +
                         "\n"
                         "  meshes:           2\n"
                         "  dummies:          0\n"
                         "  faces:            4\n"
                         "  vertices:         8\n"
                         "  materials:        1\n"
                         "  cameras:          1\n"
                         "  lights:           2\n"
                         "  ambient:          1\n"
                         "  keyframer nodes:  7\n"
                         "  tracks:           15\n"
                         "  keys:             27\n"
                         "  frames:           0 to 100\n");
}

TEST_F(ScenetoolTest, InfoOfASceneWithoutKeyframer) {
    const std::string path = std::string(KELPO_VRN_CORPUS) + "/world_only.vrn";
    Outcome r = scenetool({"info", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  keyframer nodes:  0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  frames:           none\n"), std::string::npos) << r.out;
}

// Missing and corrupt files, for each command that reads one.
TEST_F(ScenetoolTest, UnreadableFilesAreNamedWithTheEnginesReason) {
    const std::string cut = write_temp("cut.3ds", {0x4D, 0x4D, 0x10, 0, 0, 0});
    std::vector<uint8_t> old(40, 0);
    old[28] = 1;
    const std::string old_version = write_temp("old.3ds", old);
    const std::string bad_vrn = write_temp("bad.vrn", {'V', 'N', 0, 0, 1, 0});
    struct Case {
        std::string file;
        std::string reason;
        bool strict = false;
    };
    for (const Case& c :
         std::vector<Case>{{(dir_ / "missing.3ds").string(), "file not found"},
                           {(dir_ / "no/such/dir/x.vrn").string(), "file not found"},
                           {cut, "corrupted file"},
                           {old_version, "unsupported version", true},
                           {old_version, "corrupted file"},  // version byte passed over
                           {bad_vrn, "corrupted file"},
                           {(dir_ / "notes.txt").string(), "unsupported format"}}) {
        for (const char* command : {"dump", "info", "convert"}) {
            std::vector<std::string> args{command, c.file};
            if (c.strict) args.insert(args.begin() + 1, "--strict");
            if (std::string(command) == "convert") args.push_back((dir_ / "out.vrn").string());
            Outcome r = scenetool(args);
            EXPECT_EQ(r.status, 1) << command << " " << c.file;
            EXPECT_EQ(r.err, "scenetool: cannot load " + c.file + ": " + c.reason + "\n");
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "out.vrn"));
}

// --frame evaluates the scene at that frame before the dumps; a frame outside
// the scene's range is said as such.
TEST_F(ScenetoolTest, FrameOption) {
    Outcome r = scenetool({"dump", "--frame", "37.5", scene_3ds_});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, engine_dumps(scene_3ds_, 37.5f));
    EXPECT_NE(r.out, engine_dumps(scene_3ds_));

    r = scenetool({"info", scene_3ds_, "--frame", "12"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n  evaluated at:     12\n"), std::string::npos) << r.out;
    EXPECT_EQ(scenetool({"info", scene_3ds_}).out.find("evaluated"), std::string::npos);

    r = scenetool({"dump", "--frame", "1000", scene_3ds_});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scenetool: " + scene_3ds_ +
                         " has no frame 1000: its frames run from 0 to below 100\n");
    EXPECT_EQ(r.out, "");
}

// A file whose face group names a missing material, as other programs write
// them: read by default, refused with --strict.
TEST_F(ScenetoolTest, StrictKeepsTheEnginesOwnRules) {
    writer3ds::File file = scene_io_test::feature_scene();
    // Our writer puts materials first, so the group is made foreign by naming a
    // material that is defined nowhere.
    ASSERT_FALSE(file.meshes.empty());
    ASSERT_FALSE(file.meshes[0].groups.empty());
    file.meshes[0].groups[0].material = "NoSuchPaint";
    const std::string path = write_temp("foreign.3ds", writer3ds::write_file(file));
    Outcome lenient = scenetool({"info", path});
    EXPECT_EQ(lenient.status, 0) << lenient.err;
    Outcome strict = scenetool({"info", "--strict", path});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err, "scenetool: cannot load " + path + ": internal error\n");
}

// Every real-world 3DS file at hand is read, and info says what it holds.
TEST_F(ScenetoolTest, InfoReadsEveryRealFile) {
    std::vector<fs::path> files;
    for (const char* dir : {KELPO_CORPUS "/3ds", "/usr/share/assimp/models/3DS"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            std::string ext = e.path().extension().string();
            if (ext == ".3ds" || ext == ".3DS") files.push_back(e.path());
        }
    }
    if (files.empty()) GTEST_SKIP() << "no real-world 3DS files at hand";
    for (const fs::path& f : files) {
        Outcome r = scenetool({"info", f.string()});
        EXPECT_EQ(r.status, 0) << f << ": " << r.err;
        EXPECT_EQ(r.out.rfind(f.string() + "\n  meshes:", 0), 0u) << r.out;
    }
}

TEST_F(ScenetoolTest, OutputThatCannotBeWrittenIsAFailure) {
    Outcome r = scenetool({"dump", scene_3ds_}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scenetool: cannot write the output\n");
}

// ---- convert --------------------------------------------------------------

TEST_F(ScenetoolTest, ConvertWritesTheNativeFormat) {
    const std::string out = (dir_ / "copy.vrn").string();
    std::ofstream(out) << "an older file";
    Outcome r = scenetool({"convert", scene_3ds_, out});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(engine_dumps(out), engine_dumps(scene_3ds_));
    EXPECT_EQ(files_in(dir_), (std::vector<std::string>{"copy.vrn", "scene.3ds"}));
    // Permissions of a new file, not the owner-only ones of a temporary file.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(out).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

// A failed save leaves the target as it was and nothing else behind.
TEST_F(ScenetoolTest, FailedConvertLeavesNothingHalfWritten) {
    const std::string keep = (dir_ / "keep.3ds").string();
    std::ofstream(keep) << "old";
    Outcome r = scenetool({"convert", scene_3ds_, keep});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scenetool: cannot save " + keep + ": unsupported format\n");
    EXPECT_EQ(read_text(keep), "old");
    EXPECT_EQ(files_in(dir_), (std::vector<std::string>{"keep.3ds", "scene.3ds"}));

    const std::string nowhere = (dir_ / "missing" / "x.vrn").string();
    r = scenetool({"convert", scene_3ds_, nowhere});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("scenetool: cannot save " + nowhere + ": ", 0), 0u) << r.err;
}

}  // namespace
