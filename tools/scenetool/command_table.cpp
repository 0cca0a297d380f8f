// scenetool's commands, their options and their help texts.
//
// An option of a command is a line in its table below and a line in its help
// text; the command reads it from its CommandLine (line.has("name"),
// line.value("name"), line.number(...)). The reader refuses whatever no table
// names, so nothing else is needed for its errors.
#include "tools/scenetool/command_table.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace scenetool {

namespace {

// Holds the table of scenetool's commands and prints the help made from it. A command is looked up
// by name with find_command; its entry then goes to read_command_line together with a CommandLine,
// which parses the arguments and answers --help and --version on the spot. Any other good command
// line comes back as -1, the sign for the caller to run the command. The tables and texts are
// constants, so the functions share no changing state, and pointers to entries stay valid for the
// whole run.
constexpr OptionSpec strict{"strict"};
// A value name, here "N", is what makes an option take a value; it also appears in the message
// "--frame needs N". Options without one, such as strict, are flags.
constexpr OptionSpec frame{"frame", 'f', "N"};
constexpr OptionSpec quiet{"quiet", 'q'};
// Shared by commands that write to OUT; convert has its own entry with the same name and letter,
// because its value is a folder and the message should say DIR.
constexpr OptionSpec output{"output", 'o', "OUT"};
// The 0 stands for no short form and is needed to reach the value's name, the third field.
constexpr OptionSpec camera{"camera", 0, "NAME"};
constexpr OptionSpec size{"size", 0, "WxH"};
constexpr OptionSpec square_pixels{"square-pixels"};

// CommandLine keeps pointers to the entries it matches, so the arrays have to outlive it; at
// namespace scope they do.
constexpr OptionSpec dump_options[] = {strict, frame};
constexpr OptionSpec info_options[] = {strict, frame};
// There is no "frame" here, only "frames". Names are matched whole, so convert refuses --frame
// instead of taking it as short for --frames, and its help leaves out the note on frames.
constexpr OptionSpec convert_options[] = {
    strict,          {"output", 'o', "DIR"}, {"to", 0, "FORMAT"}, {"jobs", 'j', "N"},   quiet,
    {"fps", 0, "N"}, {"frames", 0, "A:B"},   {"no-animation"},    {"aspect", 0, "W:H"},
};
// Here --frames takes a range of frames, while in play_options the same name takes a folder. An
// option's meaning belongs to its command, so an entry cannot simply be moved from one table to
// the other.
constexpr OptionSpec render_options[] = {
    strict,
    frame,
    {"frames", 0, "A:B[:STEP]"},
    camera,
    size,
    square_pixels,
    output,
    quiet,
    {"aa", 0, "N"},
    {"lighting", 0, "MODE"},
    {"transparent"},
    {"palette"},
};
// The player's own, then the display's, which it hands to the platform.
constexpr OptionSpec play_options[] = {
    strict,
    frame,
    camera,
    {"speed", 0, "X"},
    quiet,
    size,
    square_pixels,
    {"aa", 0, "N"},
    {"lighting", 0, "MODE"},
    {"palette"},
    {"scale", 0, "N"},
    {"headless"},
    {"record", 0, "FILE"},
    {"frames", 0, "DIR"},
    {"frames-from", 0, "MS"},
    {"frames-to", 0, "MS"},
    {"keys", 0, "LIST"},
    {"fullscreen"},
    {"integer-scale"},
    {"unpaced"},
    {"mute"},
    {"trace", 0, "FILE"},
};

// Put in place of the %STRICT% mark by print_help_text. It ends with a newline of its own, which
// is why the mark has none after it in the help texts. The columns match those of the option lists
// around it.
constexpr const char* strict_text =
    "      --strict      read files by the engine's own rules only: refuse a 3DS\n"
    "                    file whose version byte is below 2, a face group naming a\n"
    "                    material not defined before it, a mesh named by a second\n"
    "                    keyframer node under an instance name, and take the format\n"
    "                    from the text after the first \".\" of the name\n";

// Each entry gives the name, the operands as the usage line shows them, the one-line summary, the
// full help and the options. The order here is the order in which print_help lists the commands.
// Help text and option table are separate: the parser reads only the table, so an option present
// only in the text is refused, and one present only in the table works but stays undescribed. Each
// text holds the %STRICT% mark once, at the start of a line, and ends with a newline so that the
// shared notes can follow after a blank line.
constexpr CommandSpec commands[] = {
    {"dump", "FILE", "print the world and keyframer dumps of a scene file",
     "Prints the world dump (every camera, light, object with its mesh, material\n"
     "and the ambient colour) and the keyframer dump (every node with the keys of\n"
     "its tracks) of a scene file, as the engine holds it after loading, at its\n"
     "first frame or at the frame --frame names.\n"
     "\n"
     "Options:\n"
     "  -f, --frame N     evaluate the scene at frame N first\n"
     "%STRICT%"
     "\n"
     "Example: scenetool dump --frame 50 truck.3ds > truck.txt\n",
     dump_options},
    {"info", "FILE", "count what a scene file holds",
     "Prints what a scene file holds: meshes, dummies, faces, vertices, materials,\n"
     "cameras, lights, the ambient node, keyframer nodes, tracks, keys and the\n"
     "frames, which are the frames every command takes.\n"
     "\n"
     "Options:\n"
     "  -f, --frame N     evaluate the scene at frame N first\n"
     "%STRICT%"
     "\n"
     "Example: scenetool info truck.3ds\n",
     info_options},
    {"convert", "IN OUT | IN... -o DIR", "write scene files in another format",
     "Reads the scene file IN and writes it to OUT in the format that OUT's\n"
     "extension names, or reads every IN and writes each into the folder DIR under\n"
     "its own name with the extension of --to. Each output is written under a\n"
     "temporary name and renamed when complete: on failure it is left as it was.\n"
     "Many files are converted on several threads at once, with a summary of the\n"
     "files that failed and why; the status is 1 when any failed.\n"
     "\n"
     "OUT.glb writes glTF 2.0 as one binary file; OUT.gltf writes its JSON with\n"
     "OUT.bin and the texture maps (OUT-NAME.png) beside it; OUT.vrn the engine's\n"
     "native format. The motion is the engine's own, sampled at every frame.\n"
     "Texture maps are looked for beside IN; one that cannot be read is named and\n"
     "its material keeps its colour.\n"
     "\n"
     "Options:\n"
     "  -o, --output DIR  the folder the outputs go into (made when missing)\n"
     "      --to FORMAT   glb, gltf or vrn: the outputs' format (default glb)\n"
     "  -j, --jobs N      files converted at once (default: the processors)\n"
     "  -q, --quiet       no progress line\n"
     "%STRICT%"
     "glTF output only:\n"
     "      --fps N       frames per second of the animation, from 0.001 to 1000\n"
     "                    (default 30)\n"
     "      --frames A:B  the frames sampled, both included (default: all)\n"
     "      --no-animation  the scene at its first frame only\n"
     "      --aspect W:H  the cameras' aspect ratio, or one number, from 1:100 to\n"
     "                    100:1 (default 4:3)\n"
     "\n"
     "Examples: scenetool convert truck.3ds truck.glb\n"
     "          scenetool convert scenes/*.3ds -o out/ --to vrn --jobs 8\n",
     convert_options},
    {"render", "FILE -o OUT", "draw frames of a scene as PNG or JPEG pictures",
     "Draws a scene as the engine evaluates it at a frame, in true colour with a\n"
     "depth test, lit by the scene's lights (a head light without any) as its\n"
     "materials say: flat or smooth by the smoothing groups, highlights,\n"
     "self-illumination, transparency; texture maps found beside FILE are mapped.\n"
     "A map that cannot be read is named and its material shaded. When the camera\n"
     "sees the whole scene smaller than a pixel, a line says so.\n"
     "\n"
     "OUT names the pictures: NAME.png or NAME.jpg for one frame; for several,\n"
     "DIR/ (a folder, made when missing, of NNNNNN.png) or a name with %d, as in\n"
     "frames/%04d.png, where the number is the frame's (its place in the list when\n"
     "the frames are not whole).\n"
     "\n"
     "Options:\n"
     "  -f, --frame N     the frame drawn (default: the scene's first)\n"
     "      --frames A:B[:STEP]  frames A to B, both included, every STEP-th\n"
     "                    (default STEP 1); at most 1000000 pictures\n"
     "      --camera NAME one of the scene's cameras (default: its first), or auto:\n"
     "                    a camera that frames the scene and turns about it (the\n"
     "                    default for a scene without cameras)\n"
     "      --size WxH    the picture's size, each side up to 16384 and at most\n"
     "                    268435456 pixels in all (default 320x200)\n"
     "      --square-pixels  pixels are square (default: the picture fills a 4:3\n"
     "                    screen, as the show's 320 x 200 does)\n"
     "      --aa N        each pixel the mean of N x N samples, 1 to 8 (default 2)\n"
     "      --lighting MODE  scene (the default), or none: every surface in its\n"
     "                    material's colour or its map, unshaded\n"
     "      --transparent the background clear (PNG with alpha)\n"
     "      --palette     the 256-colour look of one quantised palette per scene\n"
     "  -o, --output OUT  the pictures written, as above\n"
     "  -q, --quiet       no progress line\n"
     "%STRICT%"
     "\n"
     "Example: scenetool render truck.3ds --frames 0:100 -o frames/%04d.png\n",
     render_options},
    {"play", "FILE", "play a scene's animation in a window",
     "Plays the scene's animation in a window, looping over its frames at 30\n"
     "frames a second. Keys: space pauses, left and right step one frame,\n"
     "Home restarts, c goes to the next camera, + and - change the speed, Escape\n"
     "or closing the window quits; F12 saves a screenshot, Alt+Enter toggles\n"
     "fullscreen. Without a window (--headless, --record) one loop is played.\n"
     "\n"
     "Options:\n"
     "  -f, --frame N     the frame to start at (default: the scene's first)\n"
     "      --camera NAME the camera to start with (default: the scene's first;\n"
     "                    auto for the automatic camera)\n"
     "      --speed X     the speed, a factor of the file's rate, from 1/64 to 64\n"
     "                    (default 1)\n"
     "  -q, --quiet       no line of frame, camera and speed over the picture, and\n"
     "                    no progress line\n"
     "      --size WxH    the picture's size, each side up to 16384 and at most\n"
     "                    268435456 pixels in all (default 320x200); the window,\n"
     "                    recording, frames and screenshots have it too\n"
     "      --square-pixels  pixels are square (default: the picture fills a 4:3\n"
     "                    screen, as the show's 320 x 200 does)\n"
     "      --aa N        each pixel the mean of N x N samples, 1 to 8 (default 1)\n"
     "      --lighting MODE  scene (the default), or none: surfaces unshaded\n"
     "      --palette     the 256-colour look of one quantised palette per scene\n"
     "      --scale N     window and recording N times the picture's width, from\n"
     "                    1 to 16 (default: the largest that keeps them 960 wide\n"
     "                    at most)\n"
     "%STRICT%"
     "Display:\n"
     "      --headless    no window and no sound, on a virtual clock\n"
     "      --record FILE record the pictures into FILE through ffmpeg (FILE.mp4)\n"
     "      --frames DIR  also write every picture shown into DIR as PNG\n"
     "      --frames-from MS, --frames-to MS  only those from/to that time\n"
     "      --keys LIST   keys pressed at given times, as MS:KEY,... (300:c,900:esc)\n"
     "      --fullscreen, --integer-scale, --unpaced, --mute\n"
     "      --trace FILE  the display's events, one a line\n"
     "\n"
     "Example: scenetool play truck.3ds --camera auto --speed 2\n",
     play_options},
};

// Printed in the general help and after the help of the commands that take --frame, so it has to
// read well in both places.
constexpr const char* frames_text =
    "Frames: a scene's frames are the numbers 'scenetool info' prints, from the\n"
    "first to the last, both included; every command takes any of them, fractions\n"
    "too (--frame 50.5), and refuses a frame outside them.\n";

// Printed in the general help only.
constexpr const char* formats_text =
    "Scene files are told apart by the extension of their name, the text after\n"
    "its last \".\" (its first with --strict), in any case: 3DS files are read;\n"
    "VRN files, the engine's native format, are read and written; glTF 2.0\n"
    "(.glb, .gltf) is written.\n";

// Ends both the general help and each command's help. The 2 here is the value of exit_usage, so
// the two have to change together.
constexpr const char* status_text =
    "Exit status: 0 on success, 1 when a file cannot be loaded or saved, 2 for a\n"
    "usage error.\n";

// The command's help with the shared text of --strict in its place.
void print_help_text(const char* text) {
    constexpr const char* mark = "%STRICT%";
    // Finds the first mark only; a second one in the same text would be printed as it stands.
    const char* at = std::strstr(text, mark);
    if (!at) {
        // Written with fputs, not as a printf format, because help texts contain percent signs,
        // such as "frames/%04d.png", that printf would take for conversions.
        std::fputs(text, stdout);
        return;
    }
    // The part before the mark has no terminator of its own, so it is written by length. With the
    // mark at the very start the length is 0 and nothing is written.
    std::fwrite(text, 1, size_t(at - text), stdout);
    std::fputs(strict_text, stdout);
    // Goes on right after the mark's 8 characters; when the mark ends the text, this is an empty
    // string.
    std::fputs(at + std::strlen(mark), stdout);
}

// Compares whole names, so asking for "frame" is not answered by an option called "frames".
bool takes(const CommandSpec& command, const char* option) {
    for (const OptionSpec& o : command.options)
        if (std::strcmp(o.name, option) == 0) return true;
    return false;
}

}  // namespace

std::span<const CommandSpec> command_table() { return commands; }

// The name has to match exactly, case included. Null means there is no such command; otherwise the
// pointer is to the table's own entry and needs no freeing.
const CommandSpec* find_command(std::string_view name) {
    for (const CommandSpec& c : commands)
        if (name == c.name) return &c;
    return nullptr;
}

void print_help() {
    std::printf(
        "usage: scenetool COMMAND [OPTIONS] ARGS...\n"
        "       scenetool --help | --version\n\n"
        "Loads, shows and converts 3D keyframer scenes.\n\n"
        "Commands:\n");
    for (const CommandSpec& c : commands) {
        // Joined first so that the name and operands are padded as one column.
        const std::string usage = std::string(c.name) + " " + c.operands;
        // Pads to 30 characters but does not cut. The longest, "convert IN OUT | IN... -o DIR",
        // has 29, so an entry much longer would push its summary out of line.
        std::printf("  %-30s %s\n", usage.c_str(), c.summary);
    }
    // The shared texts go in as arguments, not as part of the format, so a percent sign in them
    // would do no harm. Each ends with a newline, and the one between them in the format makes the
    // blank line.
    std::printf(
        "\n'scenetool COMMAND --help' tells more about a command. Options go anywhere\n"
        "among the arguments, as --name=value, --name value or -o value; '--' ends\n"
        "them.\n\n%s\n%s\n%s",
        frames_text, formats_text, status_text);
}

// Prints the usage line, the command's own text, the note on frames where it applies, and the exit
// statuses, with a blank line between the parts.
void print_command_help(const CommandSpec& c) {
    std::printf("usage: scenetool %s [OPTIONS] %s\n\n", c.name, c.operands);
    print_help_text(c.help);
    // True for dump, info, render and play; convert has only --frames and so goes without the
    // note.
    if (takes(c, "frame")) std::printf("\n%s", frames_text);
    std::printf("\n%s", status_text);
}

// KELPO_VERSION has to be a C string to match the %s.
void print_version() { std::printf("scenetool %s\n", KELPO_VERSION); }

// Returns the exit status when the program is done, or -1 when the command should run, a value
// that neither of the others can be mistaken for. The line must have been built with this
// command's options, since parsing uses the line's own and the command serves only for its help
// here. The number of operands is not checked, which is left to the caller.
int read_command_line(const CommandSpec& command, CommandLine& line, int num_args, char** args) {
    // parse has already printed the error. It comes before the help test, so "render --help
    // --bogus" is a usage error and prints no help.
    if (!line.parse(num_args, args)) return exit_usage;
    // Asked before anything looks at the operands, so "scenetool render --help" works without a
    // FILE. When --help and --version are both given, help wins.
    if (line.help()) {
        print_command_help(command);
        return 0;
    }
    if (line.version()) {
        print_version();
        return 0;
    }
    return -1;
}

}  // namespace scenetool
