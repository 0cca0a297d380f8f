// scenetool render and play run as a user runs them: the pictures written, the
// errors, one loop of play without a window, and the window's keys under a
// virtual X server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "image/image_file.h"
#include "tests/support/files.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string err;
};

fs::path temp_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("scenetool_view_" + std::to_string(getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Runs `program` with `args` (and the environment's DISPLAY as it is); waits
// for it unless `pid_out` takes its process id.
Outcome run(const std::vector<std::string>& command, pid_t* pid_out = nullptr) {
    const fs::path err_file = temp_dir() / "stderr.txt";
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open("/dev/null", O_WRONLY);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    Outcome r;
    if (pid_out) {
        *pid_out = pid;
        return r;
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.err = read_file(err_file);
    return r;
}

Outcome scenetool(std::vector<std::string> args) {
    args.insert(args.begin(), KELPO_SCENETOOL);
    return run(args);
}

image::Rgba picture(const fs::path& path) {
    image::Rgba rgba;
    EXPECT_EQ(image::load_file(path.string(), &rgba), image::Status::ok) << path;
    return rgba;
}

TEST(ScenetoolRender, WritesOnePictureOrAFolderOfThem) {
    const fs::path one = temp_dir() / "one.png";
    Outcome r =
        scenetool({"render", "1.3ds", "--camera", "Camera01", "--frame", "40", "-o", one.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // the maps are found in the data folder's TEXTURE
    const image::Rgba p = picture(one);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);

    const fs::path dir = temp_dir() / "frames";
    r = scenetool({"render", "1.3ds", "--frames", "10:30:10", "--size", "96x72", "--camera", "auto",
                   "-o", dir.string() + "/"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"000010.png", "000020.png", "000030.png"}));
    const image::Rgba a = picture(dir / "000010.png"), b = picture(dir / "000030.png");
    EXPECT_EQ(a.width, 96);
    EXPECT_EQ(a.height, 72);
    EXPECT_NE(a.pixels, b.pixels);
}

// The frames info prints, 0 to 100 for the show's scene, are those every
// command takes, fractions too; one past either end is refused with the range.
TEST(ScenetoolFrames, EveryCommandTakesTheFramesInfoPrints) {
    const fs::path info_out = temp_dir() / "info.txt";
    ASSERT_EQ(
        std::system((std::string(KELPO_SCENETOOL) + " info 1.3ds > " + info_out.string()).c_str()),
        0);
    ASSERT_NE(read_file(info_out).find("  frames:           0 to 100\n"), std::string::npos);
    const std::string png = (temp_dir() / "frame.png").string();
    const std::string glb = (temp_dir() / "frames.glb").string();
    auto command = [&](const std::string& which, const std::string& frame) {
        if (which == "render")
            return std::vector<std::string>{"render", "1.3ds", "-f", frame, "-o", png};
        if (which == "convert")
            return std::vector<std::string>{"convert", "1.3ds", glb, "--frames",
                                            frame + ":" + frame};
        if (which == "play")
            return std::vector<std::string>{"play", "1.3ds",   "--headless", "--speed",
                                            "64",   "--frame", frame};
        return std::vector<std::string>{which, "1.3ds", "--frame", frame};
    };
    for (const char* which : {"dump", "info", "render", "convert", "play"}) {
        for (const char* frame : {"0", "100", "50.5"}) {
            Outcome r = scenetool(command(which, frame));
            EXPECT_EQ(r.status, 0) << which << " " << frame << ": " << r.err;
        }
        for (const char* frame : {"-1", "101", "100.001"}) {
            Outcome r = scenetool(command(which, frame));
            EXPECT_EQ(r.status, 1) << which << " " << frame;
            EXPECT_NE(
                r.err.find(std::string("has no frame ") + frame + ": its frames are 0 to 100"),
                std::string::npos)
                << which << " " << r.err;
        }
    }
}

// scenetool with standard error on a terminal: what it wrote there, until the
// text `until` appears (then it is ended) or it ends by itself.
std::string on_terminal(const std::vector<std::string>& args, const std::string& until) {
    std::vector<char*> argv{const_cast<char*>(KELPO_SCENETOOL)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::string seen;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);  // EIO once it has ended
        if (n <= 0) break;
        seen.append(buffer, size_t(n));
        if (!until.empty() && seen.find(until) != std::string::npos) {
            kill(pid, SIGTERM);
            break;
        }
    }
    waitpid(pid, nullptr, 0);
    close(master);
    return seen;
}

// A long render shows its progress on a terminal, unless --quiet; what does not
// go to a terminal gets none (the tests above see an empty standard error).
TEST(ScenetoolRender, ProgressOnATerminalOnly) {
    const std::string dir = (temp_dir() / "progress").string() + "/";
    const std::string seen = on_terminal(
        {"render", "1.3ds", "--frames", "0:100", "--size", "640x480", "-o", dir}, " s left");
    EXPECT_NE(seen.find(" of 101 frames, "), std::string::npos) << seen;
    EXPECT_NE(seen.find(" a second, "), std::string::npos) << seen;

    const auto start = std::chrono::steady_clock::now();
    const std::string quiet = on_terminal(
        {"render", "1.3ds", "--frames", "0:50", "--size", "640x480", "-q", "-o", dir}, "");
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1100))
        << "too quick to show progress at all";
    EXPECT_EQ(quiet, "");
}

TEST(ScenetoolRender, ErrorsSayWhatIsWrong) {
    // A scene whose maps are not beside it: each is named once, the picture is
    // still written.
    const fs::path alone = temp_dir() / "alone";
    fs::create_directories(alone);
    fs::copy_file("1.3ds", alone / "1.3ds", fs::copy_options::overwrite_existing);
    const fs::path out = temp_dir() / "alone.png";
    Outcome r = scenetool({"render", (alone / "1.3ds").string(), "-o", out.string()});
    EXPECT_EQ(r.status, 0);
    size_t at = r.err.find("T-GRND.GIF");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("T-GRND.GIF", at + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("shaded instead"), std::string::npos);
    EXPECT_TRUE(fs::exists(out));

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const fs::path broken = temp_dir() / "broken.3ds";
    std::ofstream(broken) << "not a scene";
    const std::vector<Case> cases = {
        {{"render", broken.string(), "-o", "x.png"}, 1, "cannot load"},
        {{"render", "1.3ds", "--camera", "Nobody", "-o", "x.png"},
         1,
         "its cameras: Camera01, Camera02, Camera03, Camera04"},
        {{"render", "1.3ds", "--frame", "500", "-o", "x.png"},
         1,
         "has no frame 500: its frames are 0 to 100"},
        {{"render", "1.3ds", "--size", "0x10", "-o", "x.png"}, 2, "--size"},
        {{"render", "1.3ds"}, 2, "-o OUT"},
        {{"render", "1.3ds", "-o", "nodir/x.png"},
         1,
         "cannot write nodir/x.png: there is no folder nodir"},
        {{"render", "1.3ds", "-o", temp_dir().string()},
         2,
         "-o names a folder: give " + temp_dir().string() + "/ for a picture per frame"},
        {{"render", "1.3ds", "-o", "x.gif"},
         2,
         "-o takes NAME.png, NAME.jpg, DIR/ or a name with %d"},
        {{"render", "1.3ds", "-o", "f%d%d.png", "--frames", "0:1"}, 2, "-o takes one %d"},
        {{"render", "1.3ds", "-o", "f%s.png", "--frames", "0:1"}, 2, "-o takes one %d"},
        {{"render", "1.3ds", "--frames", "0:10", "-o", "x.png"},
         2,
         "-o x.png is one picture, and --frames names 11: give DIR/ or a name with %d"},
        {{"render", "1.3ds", "--frames", "0:2147483647", "-o", "d/"},
         2,
         "names more than 1000000 frames"},
        {{"render", "1.3ds", "--size", "16385x10", "-o", "x.png"}, 2, "each side from 1 to 16384"},
        {{"render", "1.3ds", "--size", "16384x16385", "-o", "x.png"},
         2,
         "each side from 1 to 16384"},
        {{"render", "1.3ds", "--frames", "5:1", "-o", "x"}, 2, "--frames"},
        {{"play", "1.3ds", "--speed", "0", "--headless"}, 2, "--speed"},
        {{"play", "1.3ds", "--camera", "Nobody", "--headless"}, 1, "its cameras"},
        {{"play", "1.3ds", "--size", "640", "--headless"}, 2, "--size takes WxH"},
        {{"play", "1.3ds", "--size", "9000x480", "--headless"},
         2,
         "each side from 1 to 8192 and 268435456 pixels at most, not '9000x480'"},
        {{"play", "1.3ds", "--headless", "--size"}, 2, "--size needs WxH"},
    };
    for (const Case& c : cases) {
        r = scenetool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1] << " " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// Without a window, play shows one loop: the scene's 100 frames at 30 a second
// are 3.33 s of display refreshes at 70.086 a second.
TEST(ScenetoolPlay, HeadlessWritesTheFramesOfOneLoop) {
    const fs::path dir = temp_dir() / "loop";
    Outcome r = scenetool({"play", "1.3ds", "--headless", "--frames", dir.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    long count = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    EXPECT_NEAR(count, 100 / 30.0 * 70.086, 4);

    // Keys end it early: Escape after a second.
    const fs::path early = temp_dir() / "early";
    r = scenetool({"play", "1.3ds", "--headless", "--keys", "300:c,600:space,1000:esc", "--frames",
                   early.string(), "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    count = std::distance(fs::directory_iterator(early), fs::directory_iterator());
    EXPECT_NEAR(count, 70, 3);
}

// The player's pictures are the viewer's true colour, as render draws them
// (at one sample a pixel, play's default), through the frames the display
// writes; --palette gives the 256-colour look, as paletted PNG.
TEST(ScenetoolPlay, FramesAreTrueColourOrThePalettesLook) {
    const fs::path still = temp_dir() / "still.png";
    Outcome r = scenetool({"render", "1.3ds", "--frame", "0", "--aa", "1", "-o", still.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (bool palette : {false, true}) {
        const fs::path dir = temp_dir() / (palette ? "played-palette" : "played");
        std::vector<std::string> args = {"play",   "1.3ds",   "--headless", "--quiet",
                                         "--keys", "100:esc", "--frames",   dir.string()};
        if (palette) args.push_back("--palette");
        r = scenetool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        ASSERT_FALSE(files.empty());
        // The PNG colour type: 2 for red, green, blue; 3 for a palette.
        const std::string bytes = read_file(files.front());
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(int(bytes[25]), palette ? 3 : 2);
        if (!palette) {
            EXPECT_EQ(picture(files.front()).pixels, picture(still).pixels);
        }
    }
}

// --size draws the player's pictures at that size: the frames of one loop,
// and a recording as large as the window at scale 1 (4:3, or the picture's own
// shape with square pixels).
TEST(ScenetoolPlay, PlaysAtTheSizeAsked) {
    const fs::path dir = temp_dir() / "loop640";
    Outcome r =
        scenetool({"play", "1.3ds", "--headless", "--size", "640x480", "--frames", dir.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    EXPECT_NEAR(long(files.size()), 100 / 30.0 * 70.086, 4);
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const fs::path& f : {files.front(), files.back()}) {
        const image::Rgba p = picture(f);
        EXPECT_EQ(p.width, 640) << f;
        EXPECT_EQ(p.height, 480) << f;
    }

    if (std::system("command -v ffprobe >/dev/null") != 0) GTEST_SKIP() << "no ffprobe";
    struct Case {
        std::vector<std::string> args;
        std::string video_size;
    };
    for (const Case& c : std::vector<Case>{
             {{"--size", "640x480"}, "640,480"},
             {{"--size", "640x360"}, "640,480"},  // stretched onto a 4:3 screen
             {{"--size", "640x360", "--square-pixels"}, "640,360"},
             {{"--size", "320x200"}, "960,720"},  // the show's size
         }) {
        const fs::path video = temp_dir() / "play.mp4";
        std::vector<std::string> args = {"play", "1.3ds",    "--speed",
                                         "8",    "--record", video.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = scenetool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Said as the player's, not the show's.
        EXPECT_NE(r.err.find("scenetool play: recorded 00:"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" of the animation into "), std::string::npos) << r.err;
        const fs::path probed = temp_dir() / "probed.txt";
        std::system(("ffprobe -v error -select_streams v -show_entries stream=width,height -of "
                     "csv=p=0 '" +
                     video.string() + "' > '" + probed.string() + "' 2>&1")
                        .c_str());
        EXPECT_EQ(read_file(probed), c.video_size + "\n") << c.args[1];
    }
}

// In a window under a virtual X server, Escape, a window destroyed from outside
// and a close request all end the player with status 0.
TEST(ScenetoolPlay, WindowEndsWithEscapeOrClose) {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "no Xvfb or xdotool";
    // A display number of the server's own choosing, ready once it is known.
    VirtualDisplay xvfb("1600x1200x24");
    if (!xvfb.use()) GTEST_SKIP() << "Xvfb could not be started";
    // SDL's video loads libraries that keep what they allocated until they are
    // unloaded at its end: in the sanitizer build the leak checker would blame
    // them on the player.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    struct Case {
        const char* how;
        const char* size;
    };
    for (const Case& c : {Case{"key", "320x200"}, Case{"close", "320x200"},
                          Case{"signal", "320x200"}, Case{"key", "1280x960"}}) {
        const std::string how = c.how;
        pid_t player = 0;
        run({KELPO_SCENETOOL, "play", "1.3ds", "--mute", "--scale", "1", "--size", c.size},
            &player);
        // The player's window once it is shown (a window is shown only once
        // the player can take its keys); up to 60 s, for the sanitizer build
        // beside other tests. xdotool gives up at the first X error, which a
        // window vanishing during its search raises (the last player's, as
        // the server notices that it ended), so the search is asked again
        // until the window is there or the player has ended.
        const fs::path ids = temp_dir() / "window.txt";
        const std::string search = "xdotool search --onlyvisible --pid " + std::to_string(player) +
                                   " > " + ids.string() + " 2>/dev/null";
        std::string window_id;
        bool ended = false;
        for (int tries = 0; tries < 1200 && window_id.empty() && !ended; ++tries) {
            std::system(search.c_str());
            window_id = read_file(ids);
            if (window_id.find('\n') != std::string::npos) window_id.erase(window_id.find('\n'));
            if (window_id.empty()) {
                ended = waitpid(player, nullptr, WNOHANG) == player;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (window_id.empty()) {
            if (!ended) {
                kill(player, SIGKILL);
                waitpid(player, nullptr, 0);
            }
            FAIL() << how
                   << (ended ? ": the player ended before its window appeared: "
                             : ": no window appeared: ")
                   << read_file(temp_dir() / "stderr.txt");
        }
        // Without a window manager nobody sends the close button's request;
        // a terminating signal takes the same way (a close request), and a
        // window destroyed from outside ends the player as closing it does.
        if (how == "key")
            std::system(("xdotool key --window " + window_id + " Escape >/dev/null 2>&1").c_str());
        else if (how == "close")
            std::system(("xdotool windowclose " + window_id + " >/dev/null 2>&1").c_str());
        else
            kill(player, SIGTERM);
        // Up to 30 s for the player to end.
        int wstatus = -1;
        for (int tries = 0; tries < 300; ++tries) {
            if (waitpid(player, &wstatus, WNOHANG) == player) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            wstatus = -1;
        }
        if (wstatus == -1) {
            kill(player, SIGKILL);
            waitpid(player, &wstatus, 0);
            ADD_FAILURE() << how << ": the player did not end";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(wstatus)) << how;
        EXPECT_EQ(WEXITSTATUS(wstatus), 0) << how << ": " << read_file(temp_dir() / "stderr.txt");
    }
}

}  // namespace
