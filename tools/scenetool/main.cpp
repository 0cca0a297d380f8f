// scenetool: dumps, converts and counts scene files with the scene engine.
//
// Exit status: 0 on success, 1 when a file cannot be loaded or saved (or the
// output cannot be written), 2 for a command line it does not understand.
#include <cstdio>
#include <cstring>

#include "tools/scenetool/commands.h"

namespace {

constexpr int exit_usage = 2;

struct Command {
    const char* name;
    int num_args;
    const char* args;     // as the usage line shows them
    const char* summary;  // one line for the general help
    const char* help;     // what it does, after the usage line
    int (*run)(char** args);
    // Commands with options take the arguments as given and check them
    // themselves (exit status 2 for a usage error).
    int (*run_with_options)(int num_args, char** args) = nullptr;
};

constexpr Command commands[] = {
    {"dump", 1, "FILE", "print the world and keyframer dumps of a scene file",
     "Prints the world dump (every camera, light, object with its mesh, material\n"
     "and the ambient colour) and the keyframer dump (every node with the keys of\n"
     "its tracks) of a scene file, as the engine holds it after loading, at frame 0.\n",
     scenetool::run_dump},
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
     nullptr, scenetool::run_convert},
    {"info", 1, "FILE", "count what a scene file holds",
     "Prints what a scene file holds: meshes, dummies, faces, vertices, materials,\n"
     "cameras, lights, the ambient node, keyframer nodes, tracks, keys and the\n"
     "frame range.\n",
     scenetool::run_info},
};

constexpr const char* formats_text =
    "Scene files are told apart by the extension of their name, the text after\n"
    "its first \".\", in any case: 3DS files are read; VRN files, the engine's\n"
    "native format, are read and written; glTF 2.0 (.glb, .gltf) is written.\n";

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
    std::printf("\n'scenetool COMMAND --help' tells more about a command.\n\n%s\n%s", formats_text,
                status_text);
}

void print_command_help(const Command& c) {
    std::printf("usage: scenetool %s %s\n\n%s\n%s\n%s", c.name, c.args, c.help, formats_text,
                status_text);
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

}  // namespace

int main(int argc, char** argv) {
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
    const int num_args = argc - 2;
    for (int i = 0; i < num_args; ++i) {
        if (is_help(args[i])) {
            print_command_help(*command);
            return 0;
        }
    }
    if (command->run_with_options) return command->run_with_options(num_args, args);
    if (num_args != command->num_args) {
        char what[96];
        std::snprintf(what, sizeof what, "%s takes %s (usage: scenetool %s %s)", command->name,
                      command->args, command->name, command->args);
        return usage_error(what);
    }
    return command->run(args);
}
