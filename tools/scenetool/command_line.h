// tools/scenetool/command_line.h: the one reader of scenetool's command lines.
//
// Every command reads its arguments with it, by the GNU conventions: long
// options as --name=value or --name value, short ones as -o value, -ovalue or
// in clusters (-qo out.png), options anywhere among the operands, "--" ending
// the options, "-" an operand. --help (-h) and --version are every command's.
// Long options are matched whole, never by a prefix, so that adding an option
// never breaks a command line that worked.
//
// A usage error is one line on standard error naming the option, then where
// help is, and exit status 2.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scenetool {

constexpr int exit_usage = 2;

// One option a command takes.
struct OptionSpec {
    const char* name;             // the long form without its dashes: "frame"
    char short_name = 0;          // 'f' for -f; 0 for none
    const char* value = nullptr;  // the value's name in messages ("N"); null for a flag
};

// An option as it was given, in command-line order.
struct GivenOption {
    const OptionSpec* option;
    std::string value;  // empty for a flag
};

class CommandLine {
public:
    // `command` names the command in messages; `options` must outlive this.
    CommandLine(std::string command, std::span<const OptionSpec> options);

    // Reads args (what follows the command's name). False after a usage error,
    // said on standard error.
    bool parse(int num_args, char* const* args);

    bool help() const { return help_; }
    bool version() const { return version_; }
    const std::string& command() const { return command_; }
    const std::vector<std::string>& operands() const { return operands_; }
    const std::vector<GivenOption>& given() const { return given_; }

    bool has(std::string_view name) const;
    // The last value given for the option, null when it was not given.
    const char* value(std::string_view name) const;

    // The option's value checked, left as it was when the option is absent;
    // false after a usage error that names the option and what it takes.
    bool number(std::string_view name, double low, double high, double* out) const;
    bool whole(std::string_view name, int64_t low, int64_t high, int64_t* out) const;

    // Says `what` (with `value` quoted after it) and where help is; returns
    // exit_usage.
    int usage(const std::string& what, const char* value = nullptr) const;

private:
    const OptionSpec* find_long(std::string_view name) const;
    const OptionSpec* find_short(char name) const;
    bool take(const OptionSpec* option, std::string value);

    std::string command_;
    std::span<const OptionSpec> options_;
    std::vector<std::string> operands_;
    std::vector<GivenOption> given_;
    bool help_ = false, version_ = false;
};

// A usage error of `command` ("" for scenetool as a whole); returns exit_usage.
int usage_error(const std::string& command, const std::string& what, const char* value = nullptr);

// A number as a message shows it: the shortest text that reads back the same.
std::string number_text(double value);

}  // namespace scenetool
