// scenetool: dumps, converts, counts, draws and plays scene files with the
// scene engine.
//
// Exit status: 0 on success, 1 when a file cannot be loaded or saved (or the
// output cannot be written), 2 for a command line it does not understand.
//
// `play` runs in a binary of its own, which alone links the window, the sound
// and the stand-in PC: the other commands start without loading them.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

#include "fileio/atomic_file.h"
#include "tools/scenetool/command_table.h"
#include "tools/scenetool/commands.h"

namespace {

namespace fs = std::filesystem;

// The player beside this program (the build's bin/), or where the install put
// it relative to this program's folder.
std::string find_player() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    const fs::path dir = self.parent_path();
    for (const fs::path& candidate : {dir / "scenetool-play", dir / KELPO_PLAYER_FROM_BIN})
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    return "";
}

// Hands the whole command line to the player; returns only on failure.
int run_player(char** argv) {
    const std::string player = find_player();
    if (player.empty()) {
        std::fprintf(stderr, "scenetool: cannot find the player (scenetool-play) beside %s\n",
                     "scenetool");
        return 1;
    }
    execv(player.c_str(), argv);
    std::fprintf(stderr, "scenetool: cannot start %s: %s\n", player.c_str(), std::strerror(errno));
    return 1;
}

int run(int argc, char** argv) {
    using namespace scenetool;
    if (argc < 2) return usage_error("", "no command given");
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        print_help();
        return 0;
    }
    if (first == "--version") {
        print_version();
        return 0;
    }
    if (first.size() > 1 && first[0] == '-')
        return usage_error("", "a command comes first, not the option", argv[1]);
    const CommandSpec* command = find_command(first);
    if (!command) return usage_error("", "unknown command", argv[1]);
    CommandLine line(command->name, command->options);
    if (int status = read_command_line(*command, line, argc - 2, argv + 2); status >= 0)
        return status;
    options.strict = line.has("strict");
    if (first == "dump") return run_dump(line);
    if (first == "info") return run_info(line);
    if (first == "convert") return run_convert(line);
    if (first == "render") return run_render(line);
    return run_player(argv);
}

}  // namespace

int main(int argc, char** argv) {
    // An interrupted convert or render leaves no temporary file behind.
    fileio::remove_temporaries_on_signals();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "scenetool: out of memory\n");
        return 1;
    } catch (const std::exception& e) {
        // Anything else the system refused (a thread, a lock): said, not an abort.
        std::fprintf(stderr, "scenetool: %s\n", e.what());
        return 1;
    }
}
