// scenetool run as a user runs it: each command on good, missing and corrupt
// files, the help texts, and the exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "tests/fileio/small_fs.h"
#include "tests/scene/io/sample_scenes.h"
#include "tests/scene/io/scene_files.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using scene_io_test::temp_dir;
using scene_io_test::write_temp;

struct Outcome {
    int status = -1;
    std::string out, err;
};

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
    if (out_path == out_file.string()) r.out = read_file(out_file);
    r.err = read_file(err_file);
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

// Each command's help lists its own options only, with an example, and
// nothing of the show's program.
TEST_F(ScenetoolTest, EachCommandHasItsOwnHelp) {
    struct Case {
        std::vector<std::string> args;
        const char* usage;
        std::vector<const char*> has, lacks;
    };
    for (const Case& c :
         std::vector<Case>{{{"dump", "--help"},
                            "usage: scenetool dump [OPTIONS] FILE\n",
                            {"--frame N", "--strict", "Frames:"},
                            {"--fps", "-o,"}},
                           {{"convert", "a.3ds", "-h"},
                            "usage: scenetool convert [OPTIONS] IN OUT | IN... -o DIR\n",
                            {"--jobs N", "--to FORMAT", "--fps N", "--frames A:B"},
                            {"--frame N", "--camera"}},
                           {{"info", "--help"},
                            "usage: scenetool info [OPTIONS] FILE\n",
                            {"--frame N"},
                            {"--fps"}},
                           {{"render", "x.3ds", "--frame", "1", "--help"},
                            "usage: scenetool render [OPTIONS] FILE -o OUT\n",
                            {"--frames A:B[:STEP]", "%04d.png", "NAME.jpg"},
                            {"--speed", "--jobs"}},
                           {{"play", "--help"},
                            "usage: scenetool play [OPTIONS] FILE\n",
                            {"--speed X", "--record FILE", "--keys LIST"},
                            {"demo", "--jobs"}}}) {
        Outcome r = scenetool(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_NE(r.out.find("\nExample"), std::string::npos) << r.out;
        for (const char* text : c.has) EXPECT_NE(r.out.find(text), std::string::npos) << text;
        for (const char* text : c.lacks) EXPECT_EQ(r.out.find(text), std::string::npos) << text;
    }
}

TEST_F(ScenetoolTest, VersionIsTheProjectVersion) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"info", "--version"}, {"play", "--version"}}) {
        Outcome r = scenetool(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string("scenetool ") + KELPO_VERSION + "\n");
    }
}

// Every form of option the commands take, and every usage error: one line
// naming the option, then the command's help.
TEST_F(ScenetoolTest, ArgumentFormsAndUsageErrors) {
    const std::string at_12 = scenetool({"info", "--frame", "12", scene_3ds_}).out;
    ASSERT_NE(at_12.find("evaluated at:     12"), std::string::npos) << at_12;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"info", "--frame=12", scene_3ds_},
                                               {"info", scene_3ds_, "-f", "12"},
                                               {"info", "-f12", scene_3ds_},
                                               {"info", "--strict", scene_3ds_, "--frame", "12"}}) {
        Outcome r = scenetool(args);
        EXPECT_EQ(r.status, 0) << args[1] << r.err;
        EXPECT_EQ(r.out, at_12) << args[1];
    }
    // "--" ends the options: what follows is a file name.
    Outcome r = scenetool({"info", "--", "--frame"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scenetool: cannot load --frame: unsupported format\n");

    struct Case {
        std::vector<std::string> args;
        const char* message;
        const char* help;  // the command whose help is named
    };
    for (const Case& c : std::vector<Case>{
             {{}, "no command given", ""},
             {{"frobnicate"}, "unknown command 'frobnicate'", ""},
             {{"--strict", "info", "a.3ds"},
              "a command comes first, not the option '--strict'",
              ""},
             {{"dump"}, "dump takes one FILE (usage: scenetool dump [OPTIONS] FILE)", "dump"},
             {{"info", "a.3ds", "b.3ds"},
              "info takes one FILE (usage: scenetool info [OPTIONS] FILE)",
              "info"},
             {{"convert", "a.3ds"},
              "convert takes IN OUT or IN... -o DIR (usage: scenetool convert IN OUT)",
              "convert"},
             {{"dump", "--frame"}, "--frame needs N", "dump"},
             {{"dump", "a.3ds", "-f"}, "-f needs N", "dump"},
             {{"dump", "--frame", "ten", "a.3ds"}, "--frame takes a number, not 'ten'", "dump"},
             {{"info", "--frame=nan", "a.3ds"}, "--frame takes a number, not 'nan'", "info"},
             {{"info", "--frame", "1,5", "a.3ds"}, "--frame takes a number, not '1,5'", "info"},
             {{"convert", "--frame", "1", "a.3ds", "b.vrn"},
              "convert takes no option '--frame'",
              "convert"},
             {{"dump", "--fast", "a.3ds"}, "dump takes no option '--fast'", "dump"},
             {{"dump", "-x", "a.3ds"}, "dump takes no option '-x'", "dump"},
             {{"dump", "--fr", "1", "a.3ds"}, "dump takes no option '--fr'", "dump"},
             {{"info", "--strict=yes", "a.3ds"}, "--strict takes no value", "info"},
             {{"convert", "a.3ds", "b.glb", "--fps", "0"},
              "--fps takes a number from 0.001 to 1000, not '0'",
              "convert"},
             {{"convert", "a.3ds", "b.glb", "--fps=1e-45"},
              "--fps takes a number from 0.001 to 1000, not '1e-45'",
              "convert"},
             {{"convert", "a.3ds", "b.glb", "--fps", "3.5e38"},
              "--fps takes a number from 0.001 to 1000, not '3.5e38'",
              "convert"},
             {{"convert", "a.3ds", "b.glb", "--aspect", "1:1e-45"},
              "--aspect takes W:H or a number, from 1:100 to 100:1, not '1:1e-45'",
              "convert"},
             {{"convert", "a.3ds", "b.glb", "--aspect", "101"},
              "--aspect takes W:H or a number, from 1:100 to 100:1, not '101'",
              "convert"},
             {{"convert", "a.3ds", "b.glb", "--frames", "5:1"},
              "--frames takes A:B with A <= B, not '5:1'",
              "convert"},
             {{"convert", "a.3ds", "b.vrn", "--fps", "24"},
              "--fps, --frames, --no-animation and --aspect are for glTF output",
              "convert"},
             {{"convert", "a.3ds", "b.vrn", "--to", "vrn"},
              "--to and --jobs go with -o DIR",
              "convert"},
             {{"convert", "a.3ds", "-o", "out", "--to", "obj"},
              "--to takes glb, gltf or vrn, not 'obj'",
              "convert"},
             {{"convert", "a.3ds", "-o", "out", "--jobs", "0"},
              "--jobs takes a whole number from 1 to 1024, not '0'",
              "convert"}}) {
        r = scenetool(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        const std::string try_line = *c.help
                                         ? std::string("Try 'scenetool ") + c.help + " --help'.\n"
                                         : std::string("Try 'scenetool --help'.\n");
        EXPECT_EQ(r.err, std::string("scenetool: ") + c.message + "\n" + try_line);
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
    EXPECT_NE(r.out.find("  frames:           0 to 0 (no keyframer)\n"), std::string::npos)
        << r.out;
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
    EXPECT_EQ(r.err, "scenetool: " + scene_3ds_ + " has no frame 1000: its frames are 0 to 100\n");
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
    EXPECT_EQ(r.err, "scenetool: cannot write the output: No space left on device\n");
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
    EXPECT_EQ(read_file(keep), "old");
    EXPECT_EQ(files_in(dir_), (std::vector<std::string>{"keep.3ds", "scene.3ds"}));

    const std::string nowhere = (dir_ / "missing" / "x.vrn").string();
    r = scenetool({"convert", scene_3ds_, nowhere});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("scenetool: cannot save " + nowhere + ": ", 0), 0u) << r.err;
}

// ---- files at the edges -----------------------------------------------------

// A FIFO or a device by a scene's name is refused at once (a FIFO with no
// writer would hang the load, /dev/zero would fill the memory).
TEST_F(ScenetoolTest, FilesThatAreNotRegularAreRefusedAtOnce) {
    const std::string fifo = (dir_ / "fifo.3ds").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero.3ds");
    fs::create_symlink("/dev/urandom", dir_ / "urandom.vrn");
    for (const std::string name : {"fifo.3ds", "zero.3ds", "urandom.vrn"}) {
        const std::string file = (dir_ / name).string();
        for (const char* command : {"info", "dump"}) {
            Outcome r = scenetool({command, file});
            EXPECT_EQ(r.status, 1) << command << " " << name;
            EXPECT_EQ(r.err, "scenetool: cannot load " + file + ": not a regular file\n");
        }
        Outcome r = scenetool({"convert", file, (dir_ / "out.vrn").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(fs::exists(dir_ / "out.vrn"));
    }
}

// The engine says "file not found" for a file it cannot open; scenetool says why
// when the file is there.
TEST_F(ScenetoolTest, UnreadableFileSaysWhy) {
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root from reading";
    ASSERT_EQ(chmod(scene_3ds_.c_str(), 0), 0);
    Outcome r = scenetool({"info", scene_3ds_});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "scenetool: cannot load " + scene_3ds_ + ": Permission denied\n");
}

// OUT through a link: the linked file is replaced and the link stays; an
// existing file keeps its permission bits.
TEST_F(ScenetoolTest, ConvertThroughALinkKeepsTheLinkAndTheMode) {
    const fs::path real = dir_ / "real.vrn", link = dir_ / "link.vrn";
    std::ofstream(real) << "an older file";
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    fs::create_symlink("real.vrn", link);
    Outcome r = scenetool({"convert", scene_3ds_, link.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(real).permissions(), fs::perms(0600));
    EXPECT_EQ(engine_dumps(real.string()), engine_dumps(scene_3ds_));
    EXPECT_EQ(files_in(dir_), (std::vector<std::string>{"link.vrn", "real.vrn", "scene.3ds"}));
}

// A temporary file that a killed convert left (nobody holds its lock) is removed
// by the next convert to the same OUT, for the native format and for glTF.
TEST_F(ScenetoolTest, NextConvertRemovesTemporaryFilesOfAKilledOne) {
    for (const std::string out : {"copy.vrn", "copy.glb"}) {
        const std::string stem = out.substr(0, out.find('.')), ext = out.substr(out.find('.'));
        std::ofstream(dir_ / (stem + "~tmp-Zq81xK" + ext)) << "left by SIGKILL";
        Outcome r = scenetool({"convert", scene_3ds_, (dir_ / out).string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / (stem + "~tmp-Zq81xK" + ext))) << out;
    }
    EXPECT_EQ(files_in(dir_), (std::vector<std::string>{"copy.glb", "copy.vrn", "scene.3ds"}));
}

// An OUT that cannot be written is said before IN is read, with the system's
// reason; a full disk during the save says so, and leaves nothing behind.
TEST_F(ScenetoolTest, OutputFailuresSayTheSystemsReason) {
    std::ofstream(dir_ / "file") << "";
    for (const char* out : {"file/out.vrn", "file/out.glb"}) {
        const std::string target = (dir_ / out).string();
        Outcome r = scenetool({"convert", (dir_ / "missing.3ds").string(), target});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "scenetool: cannot save " + target + ": Not a directory\n");
    }
    fileio_test::SmallFs full(64);
    if (!full.mounted()) GTEST_SKIP() << "no full disk to try: " << full.why();
    full.fill();
    for (const char* out : {"out.vrn", "out.glb"}) {
        const std::string target = (full.path() / out).string();
        Outcome r = scenetool({"convert", scene_3ds_, target});
        EXPECT_EQ(r.status, 1);
        const std::string said = "scenetool: cannot save " + target + ": No space left on device\n";
        EXPECT_TRUE(r.err.ends_with(said)) << r.err;
        EXPECT_EQ(files_in(full.path()), std::vector<std::string>{"filler"});
    }
}

}  // namespace

// ---- batch convert ----------------------------------------------------------

// 60 files on 8 threads, 3 of them bad: the 57 are written, each as a convert
// of its own writes it; the 3 are named with their reasons; exit 1; nothing
// else is left in the folder. Real-world files where they are at hand, the
// rest our writer's.
TEST_F(ScenetoolTest, BatchConvertsManyFilesOnThreads) {
    std::vector<std::string> inputs;
    std::set<std::string> stems;  // the two folders share some files
    for (const char* dir : {KELPO_CORPUS "/3ds", "/usr/share/assimp/models/3DS"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            const std::string ext = e.path().extension().string();
            if (inputs.size() < 57 && (ext == ".3ds" || ext == ".3DS") &&
                stems.insert(e.path().stem().string()).second &&
                scenetool({"info", e.path().string()}).status == 0)
                inputs.push_back(e.path().string());
        }
    }
    const std::vector<uint8_t> bytes = writer3ds::write_file(scene_io_test::feature_scene());
    for (int i = 0; inputs.size() < 57; ++i)
        inputs.push_back(write_temp("ours" + std::to_string(i) + ".3ds", bytes));
    const std::vector<std::string> bad = {write_temp("cut.3ds", {0x4D, 0x4D, 0x10, 0, 0, 0}),
                                          (dir_ / "missing.3ds").string(),
                                          write_temp("garbage.vrn", {1, 2, 3, 4})};
    std::vector<std::string> args{"convert", "-o", (dir_ / "out").string(), "--jobs", "8"};
    for (size_t i = 0; i < inputs.size(); ++i) {
        args.push_back(inputs[i]);
        if (i % 19 == 0) args.push_back(bad[i / 19]);
    }
    Outcome r = scenetool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("scenetool: 57 of 60 files converted, 3 failed:\n"), std::string::npos)
        << r.err;
    for (const std::string& b : bad)
        EXPECT_NE(r.err.find("  cannot load " + b + ": "), std::string::npos) << b << r.err;
    EXPECT_EQ(files_in(dir_ / "out").size(), 57u);
    for (size_t i : {size_t(0), inputs.size() / 2, inputs.size() - 1}) {
        const fs::path one = dir_ / "one.glb";
        ASSERT_EQ(scenetool({"convert", inputs[i], one.string()}).status, 0);
        const fs::path batch =
            dir_ / "out" / fs::path(inputs[i]).filename().replace_extension(".glb");
        EXPECT_EQ(read_file(batch), read_file(one)) << inputs[i];
    }
}

// Two inputs of one name would overwrite each other's output: refused before
// any is written.
TEST_F(ScenetoolTest, BatchRefusesTwoInputsOfOneName) {
    fs::create_directories(dir_ / "other");
    fs::copy_file(scene_3ds_, dir_ / "other" / "scene.3ds");
    Outcome r = scenetool({"convert", scene_3ds_, (dir_ / "other" / "scene.3ds").string(), "-o",
                           (dir_ / "out").string(), "--to", "vrn"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("would both be written to"), std::string::npos) << r.err;
    EXPECT_TRUE(files_in(dir_ / "out").empty());
}

// ---- frames far out ------------------------------------------------------------

// A scene whose frames run to 2^32 - 1, as a keyframer's end frame may say:
// its frames are taken, drawn and named without overflow, and a range of them
// too large to draw is refused before any work.
TEST_F(ScenetoolTest, FramesNearTwoToTheThirtyTwo) {
    writer3ds::File file = scene_io_test::feature_scene();
    file.keyframer->end = 0xFFFFFFFFu;
    const std::string path = write_temp("far.3ds", writer3ds::write_file(file));
    Outcome r = scenetool({"info", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  frames:           0 to 4294967296\n"), std::string::npos) << r.out;

    const fs::path dir = dir_ / "far";
    fs::create_directories(dir);
    r = scenetool(
        {"render", path, "--frames", "4294967000:4294967296:148", "-o", (dir / "%d.jpg").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files_in(dir),
              (std::vector<std::string>{"4294967000.jpg", "4294967148.jpg", "4294967296.jpg"}));
    r = scenetool({"dump", "--frame", "4294967296", path});
    EXPECT_EQ(r.status, 0) << r.err;
    r = scenetool({"render", path, "--frames", "0:4294967296", "-o", (dir / "%d.png").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--frames names more than 1000000 frames"), std::string::npos) << r.err;
    r = scenetool(
        {"play", path, "--headless", "--mute", "--frame", "4294967296", "--size", "32x20"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// A picture to standard output, as a pipe to another program takes it: the
// bytes go into whatever the descriptor is, here a file of the test's.
TEST_F(ScenetoolTest, RenderIntoStandardOutput) {
    const std::string out = (dir_ / "stream.png").string();
    Outcome r = scenetool({"render", scene_3ds_, "--size", "40x30", "-o", "/dev/stdout"}, out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(out).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(files_in(dir_), (std::vector<std::string>{"scene.3ds", "stream.png"}));
}

// A texture map that declares a size beyond the limits (a 797-byte GIF of
// 65535 x 65535 would need 17 GB) is named and skipped: its material keeps its
// colour in the export and in the picture, and both commands succeed.
TEST_F(ScenetoolTest, OversizedTextureMapKeepsItsMaterialsColour) {
    std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0xF7, 0, 0};
    for (int i = 0; i < 256 * 3; ++i) gif.push_back(uint8_t(i));
    gif.insert(gif.end(), {',', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 8, 3, 0, 3, 4, 0, ';'});
    std::ofstream(dir_ / "BRICK.GIF", std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
    const std::string gltf = (dir_ / "out.gltf").string();
    Outcome r = scenetool({"convert", scene_3ds_, gltf});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("BRICK.GIF: larger than 16384 x 16384"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(gltf).find("\"images\""), std::string::npos);
    r = scenetool({"render", scene_3ds_, "--size", "40x30", "-o", (dir_ / "f.png").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("larger than 16384 x 16384"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "f.png"));
}

// convert into a link to a descriptor (as /dev/stdout is) writes into what the
// descriptor holds: the link stays a link, and the bytes are the export's.
TEST_F(ScenetoolTest, ConvertThroughALinkToADescriptorWritesIntoIt) {
    const fs::path link = dir_ / "out.glb", into = dir_ / "stdout.bin";
    fs::create_symlink("/proc/self/fd/1", link);
    Outcome r = scenetool({"convert", scene_3ds_, link.string()}, into.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(into).substr(0, 4), "glTF");
}

// Under a small address-space limit every command ends with its own message
// and status 1, or succeeds with fewer threads: never an abort on an exception
// (a thread that cannot get its stack, memory that runs out). Sanitizers need
// far more address space than any such limit: their build skips it.
TEST_F(ScenetoolTest, SmallMemoryEndsEveryCommandWithAMessage) {
#ifdef KELPO_TOOLS_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit a small address space";
#endif
    if (!fs::exists("1.3ds")) GTEST_SKIP() << "no 1.3ds in bin/";
    const std::string out = dir_.string();
    fs::create_directories(dir_ / "frames");
    const std::vector<std::vector<std::string>> commands{
        {"info", "1.3ds"},
        {"dump", "1.3ds"},
        {"convert", "1.3ds", out + "/o.glb"},
        {"convert", "1.3ds", out + "/o.gltf"},
        {"convert", "1.3ds", out + "/o.vrn"},
        {"render", "1.3ds", "-o", out + "/o.png"},
        {"render", "1.3ds", "--size", "2000x1500", "--frames", "0:4", "-o", out + "/frames/%d.png"},
        {"play", "1.3ds", "--headless", "--mute", "--size", "2000x1500"},
    };
    int ran = 0;
    for (int mb : {16, 24, 32, 48, 64, 96}) {
        for (const auto& args : commands) {
            std::vector<char*> argv{const_cast<char*>(KELPO_SCENETOOL)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            const fs::path err_file = dir_ / "err.txt";
            pid_t pid = fork();
            if (pid == 0) {
                rlimit limit{rlim_t(mb) << 20, rlim_t(mb) << 20};
                setrlimit(RLIMIT_AS, &limit);
                int null = open("/dev/null", O_WRONLY);
                int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(null, 1);
                dup2(err, 2);
                execv(argv[0], argv.data());
                _exit(127);
            }
            // A command that hangs (a pool whose threads could not all start
            // once did) fails the test instead of holding it up.
            int status = 0;
            bool ended = false;
            for (int tenths = 0; tenths < 600 && !ended; ++tenths) {
                ended = waitpid(pid, &status, WNOHANG) == pid;
                if (!ended) usleep(100000);
            }
            const std::string what = std::to_string(mb) + " MB: " + args[0] + " " + args.back();
            if (!ended) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << what << ": still running after a minute";
                continue;
            }
            const std::string err = read_file(err_file);
            // Too little to load the program's libraries: nothing of ours ran.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127) continue;
            ++ran;
            ASSERT_TRUE(WIFEXITED(status)) << what << ": signal " << WTERMSIG(status) << "\n"
                                           << err;
            EXPECT_LE(WEXITSTATUS(status), 1) << what << "\n" << err;
            if (WEXITSTATUS(status) == 1)
                EXPECT_NE(err.rfind("scenetool: ", 0), std::string::npos) << what << "\n" << err;
        }
    }
    EXPECT_GT(ran, 0);
}
