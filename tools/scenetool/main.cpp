// scenetool: dumps, converts and counts scene files with the scene engine.
//
// Exit status: 0 on success, 1 when a file cannot be loaded or saved (or the
// output cannot be written), 2 for a command line it does not understand.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fileio/atomic_file.h"
#include "tools/scenetool/commands.h"

namespace {

constexpr int exit_usage = 2;

// The options a command takes, besides --help.
enum Takes : int {
    takes_strict = 1,  // --strict
    takes_frame = 2,   // --frame N
};

struct Command {
    const char* name;
    int num_args;
    const char* args;     // as the usage line shows them
    const char* summary;  // one line for the general help
    const char* help;     // what it does, after the usage line
    int (*run)(char** args);
    int takes = 0;  // Takes
    // Commands with options take the arguments as given and check them
    // themselves (exit status 2 for a usage error).
    int (*run_with_options)(int num_args, char** args) = nullptr;
};

constexpr Command commands[] = {
    {"dump", 1, "FILE", "print the world and keyframer dumps of a scene file",
     "Prints the world dump (every camera, light, object with its mesh, material\n"
     "and the ambient colour) and the keyframer dump (every node with the keys of\n"
     "its tracks) of a scene file, as the engine holds it after loading, at frame 0\n"
     "or at the frame --frame names.\n",
     scenetool::run_dump, takes_strict | takes_frame},
    {"convert", 2, "IN OUT", "write scene file IN to OUT in the format of OUT's extension",
     "Reads the scene file IN and writes it to OUT in the format that OUT's\n"
     "extension names. OUT is written under a temporary name and renamed when\n"
     "complete: on failure it is left as it was.\n"
     "\n"
     "OUT.glb writes glTF 2.0 as one binary file; OUT.gltf writes its JSON with\n"
     "OUT.bin and the texture maps (OUT-NAME.png) beside it. The motion is the\n"
     "engine's own, sampled at every frame. Texture maps are looked for beside IN;\n"
     "one that cannot be read is named and its material keeps its colour.\n"
     "Options for glTF (scenetool convert IN OUT.glb [OPTIONS]):\n"
     "  --fps N         frames per second of the animation (default 30)\n"
     "  --frames A:B    the frames sampled, both included (default: the scene's)\n"
     "  --no-animation  the scene at the first frame only\n"
     "  --aspect W:H    the cameras' aspect ratio, or one number (default 4:3)\n",
     nullptr, takes_strict, scenetool::run_convert},
    {"info", 1, "FILE", "count what a scene file holds",
     "Prints what a scene file holds: meshes, dummies, faces, vertices, materials,\n"
     "cameras, lights, the ambient node, keyframer nodes, tracks, keys and the\n"
     "frame range, at frame 0 or at the frame --frame names.\n",
     scenetool::run_info, takes_strict | takes_frame},
    {"render", 1, "FILE -o OUT", "draw frames of a scene as PNG pictures",
     "Draws a scene as the engine evaluates it at a frame and writes it as PNG: OUT\n"
     "is a file for one frame, a folder (NNNNNN.png by frame number) for several.\n"
     "Faces are drawn in true colour with a depth test, lit by the scene's lights\n"
     "(a head light without any) as their materials say: flat or smooth by the\n"
     "smoothing groups, highlights, self-illumination, transparency; texture maps\n"
     "found beside FILE are mapped. A map that cannot be read is named and its\n"
     "material shaded. Hidden objects are left out; morphing objects morph. When\n"
     "the camera sees the whole scene smaller than a pixel, a line says so.\n"
     "Options:\n"
     "  --frame N          the frame drawn (default: the scene's first)\n"
     "  --frames A:B[:STEP] frames A to B, both included, every STEP-th\n"
     "  --camera NAME      one of the scene's cameras (default: its first), or\n"
     "                     auto: a camera that frames the scene and turns about it\n"
     "                     (the default for a scene without cameras)\n"
     "  --size WxH         the picture's size in pixels (default 320x200)\n"
     "  --square-pixels    pixels are square (default: the picture fills a 4:3\n"
     "                     screen, as the show's 320 x 200 does)\n"
     "  --aa N             each pixel the mean of N x N samples, 1 to 8 (default 2)\n"
     "  --lighting none    every surface in its material's colour or its map,\n"
     "                     unshaded (default: scene)\n"
     "  --transparent      the background clear (RGBA pictures)\n"
     "  --palette          the 256-colour look: one quantised palette per scene\n"
     "  -o OUT             the PNG file or folder written\n",
     nullptr, takes_strict, scenetool::run_render},
    {"play", 1, "FILE", "play a scene's animation in a window",
     "Plays the scene's animation in a window, looping over its frames at 30\n"
     "frames a second. Keys: space pauses, left and right step one frame,\n"
     "Home restarts, c goes to the next camera, + and - change the speed, Escape\n"
     "or closing the window quits; F12 saves a screenshot, Alt+Enter toggles\n"
     "fullscreen. Without a window (--headless, --record) one loop is played.\n"
     "Options:\n"
     "  --camera NAME      the camera to start with (default: the scene's first;\n"
     "                     auto for the automatic camera)\n"
     "  --speed X          the speed, a factor of the file's rate (default 1)\n"
     "  --quiet            no line of frame, camera and speed over the picture\n"
     "  --size WxH         the picture's size in pixels, each from 1 to 8192\n"
     "                     (default 320x200, the show's); the window, recording,\n"
     "                     frames and screenshots have it too\n"
     "  --square-pixels    pixels are square (default: the picture fills a 4:3\n"
     "                     screen, as the show's 320 x 200 does)\n"
     "  --scale N          window and recording N times the picture's width, 4:3\n"
     "                     or in its own shape (default: the largest N, up to\n"
     "                     16, that keeps it 960 wide at most, and at least 1:\n"
     "                     3 at 320 wide, as the show's)\n"
     "and the display's options: --headless, --record FILE.mp4, --frames DIR,\n"
     "--fullscreen, --integer-scale, --unpaced, --keys LIST (see 'demo --help').\n",
     nullptr, takes_strict, scenetool::run_play},
};

constexpr const char* formats_text =
    "Scene files are told apart by the extension of their name, the text after\n"
    "its last \".\" (its first with --strict), in any case: 3DS files are read;\n"
    "VRN files, the engine's native format, are read and written; glTF 2.0\n"
    "(.glb, .gltf) is written.\n";

constexpr const char* options_text =
    "Options:\n"
    "  --strict     read files by the engine's own rules only: refuse a 3DS file\n"
    "               whose version byte is below 2, a face group naming a\n"
    "               material that is not defined before it, a mesh named by a\n"
    "               second keyframer node under an instance name, and take the\n"
    "               format from the text after the first \".\" of the name.\n"
    "               Without it, such files are read as other programs read them.\n"
    "  --frame N    evaluate the scene at frame N (a number in the scene's frame\n"
    "               range; fractions are fine) before printing.\n";

constexpr const char* status_text =
    "Exit status: 0 on success, 1 when a file cannot be loaded or saved, 2 for a\n"
    "usage error.\n";

void print_help() {
    std::printf(
        "usage: scenetool COMMAND ARGS...\n"
        "       scenetool --help | --version\n\n"
        "Commands:\n");
    for (const Command& c : commands) {
        char usage[32];
        std::snprintf(usage, sizeof usage, "%s %s", c.name, c.args);
        std::printf("  %-16s %s\n", usage, c.summary);
    }
    std::printf("\n'scenetool COMMAND --help' tells more about a command.\n\n%s\n%s\n%s",
                formats_text, options_text, status_text);
}

void print_command_help(const Command& c) {
    std::printf("usage: scenetool %s %s%s%s\n\n%s\n%s\n", c.name,
                c.takes & takes_strict ? "[--strict] " : "",
                c.takes & takes_frame ? "[--frame N] " : "", c.args, c.help, formats_text);
    if (c.takes) std::printf("%s\n", options_text);
    std::printf("%s", status_text);
}

bool is_help(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

const Command* find_command(const char* name) {
    for (const Command& c : commands)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

int usage_error(const char* what) {
    std::fprintf(stderr, "scenetool: %s\nTry 'scenetool --help'.\n", what);
    return exit_usage;
}

// Takes the options out of args (the rest keep their order); 0, or the usage
// status after saying what is wrong. A command with options of its own is left
// the ones it checks itself.
int parse_options(const Command& c, char** args, int* num_args) {
    int kept = 0;
    for (int i = 0; i < *num_args; ++i) {
        const char* arg = args[i];
        char what[128];
        if (std::strcmp(arg, "--strict") == 0 && (c.takes & takes_strict)) {
            scenetool::options.strict = true;
        } else if (std::strcmp(arg, "--frame") == 0 && (c.takes & takes_frame)) {
            if (i + 1 >= *num_args) return usage_error("--frame needs a frame number");
            const char* text = args[++i];
            char* end;
            float frame = std::strtof(text, &end);
            if (end == text || *end || !std::isfinite(frame)) {
                std::snprintf(what, sizeof what, "--frame takes a number, not '%s'", text);
                return usage_error(what);
            }
            scenetool::options.frame = frame;
            scenetool::options.has_frame = true;
        } else if (arg[0] == '-' && arg[1] == '-' && !c.run_with_options) {
            std::snprintf(what, sizeof what, "%s takes no option '%s'", c.name, arg);
            return usage_error(what);
        } else {
            args[kept++] = args[i];
        }
    }
    *num_args = kept;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // An interrupted convert leaves no temporary file behind.
    fileio::remove_temporaries_on_signals();
    if (argc < 2) return usage_error("no command given");
    const char* first = argv[1];
    if (is_help(first)) {
        print_help();
        return 0;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("scenetool %s\n", KELPO_VERSION);
        return 0;
    }
    const Command* command = find_command(first);
    if (!command) {
        char what[96];
        std::snprintf(what, sizeof what, "unknown command '%s'", first);
        return usage_error(what);
    }
    char** args = argv + 2;
    int num_args = argc - 2;
    for (int i = 0; i < num_args; ++i) {
        if (is_help(args[i])) {
            print_command_help(*command);
            return 0;
        }
    }
    if (int status = parse_options(*command, args, &num_args)) return status;
    if (command->run_with_options) return command->run_with_options(num_args, args);
    if (num_args != command->num_args) {
        char what[96];
        std::snprintf(what, sizeof what, "%s takes %s (usage: scenetool %s %s)", command->name,
                      command->args, command->name, command->args);
        return usage_error(what);
    }
    return command->run(args);
}
