// Reads a command's arguments by the GNU conventions and says what is wrong
// with them in one line.
#include "tools/scenetool/command_line.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "tools/scenetool/numbers.h"

namespace scenetool {

namespace {

// Every command's own.
constexpr OptionSpec help_option{"help", 'h'};
constexpr OptionSpec version_option{"version"};

}  // namespace

// An empty command points to the general help instead of a command's own. The fixed return value
// lets a caller report and return the status in one statement.
int usage_error(const std::string& command, const std::string& what, const char* value) {
    if (value)
        std::fprintf(stderr, "scenetool: %s '%s'\n", what.c_str(), value);
    else
        std::fprintf(stderr, "scenetool: %s\n", what.c_str());
    if (command.empty())
        std::fprintf(stderr, "Try 'scenetool --help'.\n");
    else
        std::fprintf(stderr, "Try 'scenetool %s --help'.\n", command.c_str());
    return exit_usage;
}

std::string number_text(double value) {
    char text[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same double, so
    // 1.0 shows as "1". It writes no terminator, hence the string built from the range.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

CommandLine::CommandLine(std::string command, std::span<const OptionSpec> options)
    : command_(std::move(command)), options_(options) {}

// The common options are looked up first, so a command's table cannot replace them. take() tells
// them apart by the address returned here.
const OptionSpec* CommandLine::find_long(std::string_view name) const {
    if (name == help_option.name) return &help_option;
    if (name == version_option.name) return &version_option;
    for (const OptionSpec& option : options_)
        if (name == option.name) return &option;
    return nullptr;
}

const OptionSpec* CommandLine::find_short(char name) const {
    if (name == help_option.short_name) return &help_option;
    // An option without a short form has 0 here and is passed over.
    for (const OptionSpec& option : options_)
        if (option.short_name && name == option.short_name) return &option;
    return nullptr;
}

// Help and version only set their flags and never enter given_, so has() and value() do not see
// them. Repeated options are all kept, in order.
bool CommandLine::take(const OptionSpec* option, std::string value) {
    if (option == &help_option)
        help_ = true;
    else if (option == &version_option)
        version_ = true;
    else
        given_.push_back({option, std::move(value)});
    return true;
}

// Stops at the first error, keeping what was read before it. --help does not end the reading, so a
// bad option after it still fails.
bool CommandLine::parse(int num_args, char* const* args) {
    bool options_ended = false;
    for (int i = 0; i < num_args; ++i) {
        const std::string_view arg = args[i];
        // A lone "-" and an empty argument are operands by their length; after "--" everything is.
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            operands_.emplace_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg[1] == '-') {
            const size_t equals = arg.find('=');
            // For "--frame=50" equals is 7, so five characters from index 2 give "frame". Without
            // "=" the count is huge and substr stops at the end of the argument.
            const std::string_view name = arg.substr(2, equals - 2);
            const OptionSpec* option = find_long(name);
            const std::string shown = "--" + std::string(name);
            if (!option) {
                usage(command_ + " takes no option", shown.c_str());
                return false;
            }
            if (!option->value) {
                // Even an empty value, as in "--quiet=", is refused for a flag.
                if (equals != std::string_view::npos) {
                    usage(shown + " takes no value");
                    return false;
                }
                take(option, "");
            } else if (equals != std::string_view::npos) {
                take(option, std::string(arg.substr(equals + 1)));
            } else if (i + 1 < num_args) {
                // The next argument is the value whatever it looks like, so "--frame -1" gives
                // "-1"; moving i on keeps it from being read again.
                take(option, args[++i]);
            } else {
                usage(shown + " needs " + option->value);
                return false;
            }
        } else {
            // A cluster of short options; one that takes a value takes the
            // rest of the cluster, or the next argument.
            for (size_t at = 1; at < arg.size(); ++at) {
                const OptionSpec* option = find_short(arg[at]);
                const std::string shown = std::string("-") + arg[at];
                if (!option) {
                    usage(command_ + " takes no option", shown.c_str());
                    return false;
                }
                if (!option->value) {
                    take(option, "");
                    continue;
                }
                // "-f50" gives f the value "50". In "-qo out.png" the q is a flag and o, being
                // last, takes the next argument.
                if (at + 1 < arg.size()) {
                    take(option, std::string(arg.substr(at + 1)));
                } else if (i + 1 < num_args) {
                    take(option, args[++i]);
                } else {
                    usage(shown + " needs " + option->value);
                    return false;
                }
                // The rest of the cluster was the value, or there was none left, so no more
                // letters are read.
                break;
            }
        }
    }
    return true;
}

bool CommandLine::has(std::string_view name) const {
    for (const GivenOption& g : given_)
        if (name == g.option->name) return true;
    return false;
}

// The last of several wins. The pointer is into given_, so it holds only while this object lives
// and parses nothing more.
const char* CommandLine::value(std::string_view name) const {
    const char* last = nullptr;
    for (const GivenOption& g : given_)
        if (name == g.option->name) last = g.value.c_str();
    return last;
}

bool CommandLine::number(std::string_view name, double low, double high, double* out) const {
    // Only the last value given is checked: with limits 1 and 8, "--aa 99 --aa 2" passes.
    const char* text = value(name);
    if (!text) return true;
    double v = 0;
    // Both limits are included. A NaN fails both comparisons, so it is refused, and *out is
    // written only on success.
    if (parse_number(text, &v) && v >= low && v <= high) {
        *out = v;
        return true;
    }
    usage("--" + std::string(name) + " takes a number from " + number_text(low) + " to " +
              number_text(high) + ", not",
          text);
    return false;
}

bool CommandLine::whole(std::string_view name, int64_t low, int64_t high, int64_t* out) const {
    const char* text = value(name);
    if (!text) return true;
    int64_t v = 0;
    // The same contract as number(), but compared as integers, so large limits stay exact.
    if (parse_whole(text, &v) && v >= low && v <= high) {
        *out = v;
        return true;
    }
    usage("--" + std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
              std::to_string(high) + ", not",
          text);
    return false;
}

int CommandLine::usage(const std::string& what, const char* value) const {
    return usage_error(command_, what, value);
}

}  // namespace scenetool
