// tools/scenetool/command_table.h: scenetool's commands as the command line
// and the help show them: names, operands, options and help texts.
//
// Both binaries read their command lines by this table (scenetool, and the
// player that `scenetool play` hands its arguments to), and the man page is
// made from the help texts printed from it.
#pragma once
#include <span>
#include <string_view>

#include "tools/scenetool/command_line.h"

namespace scenetool {

struct CommandSpec {
    const char* name;
    const char* operands;  // as the usage line shows them, after the options
    const char* summary;   // one line for the general help
    const char* help;      // what it does, its options, an example
    std::span<const OptionSpec> options;
};

std::span<const CommandSpec> command_table();
const CommandSpec* find_command(std::string_view name);

// The general help and a command's help, on standard output.
void print_help();
void print_command_help(const CommandSpec& command);
void print_version();

// Reads `line` from a command's arguments and answers --help and --version.
// Returns -1 when the command is to run, else the status to exit with.
int read_command_line(const CommandSpec& command, CommandLine& line, int num_args, char** args);

}  // namespace scenetool
