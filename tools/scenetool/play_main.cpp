// scenetool-play: `scenetool play`, which scenetool starts with its whole
// command line. It alone links the window, the sound and the stand-in PC.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "fileio/atomic_file.h"
#include "tools/scenetool/command_table.h"
#include "tools/scenetool/commands.h"

int main(int argc, char** argv) {
    using namespace scenetool;
    fileio::remove_temporaries_on_signals();
    // Started as scenetool's "play": the command's name comes first.
    const int skip = argc > 1 && std::strcmp(argv[1], "play") == 0 ? 2 : 1;
    const CommandSpec* command = find_command("play");
    CommandLine line(command->name, command->options);
    if (int status = read_command_line(*command, line, argc - skip, argv + skip); status >= 0)
        return status;
    options.strict = line.has("strict");
    try {
        return run_play(line);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "scenetool: out of memory\n");
        return 1;
    } catch (const std::exception& e) {
        // Anything else the system refused (a thread, a lock): said, not an abort.
        std::fprintf(stderr, "scenetool: %s\n", e.what());
        return 1;
    }
}
