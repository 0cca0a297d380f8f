// The kit's life: configuration, opening and closing the device, the error exit.
#include <cstdio>

#include "platform/audio.h"
#include "platform/music/kit_state.h"
#include "platform/system.h"
#include "platform/trace.h"

namespace music_kit {
namespace internal {

// The one State of the kit sits inside the function, so it is built on the first call, whichever
// file makes it.
State& state() {
    static State s;
    return s;
}

// Stores the code beside the text, so that die can tell whether the text belongs to the failure it
// reports.
int fail(int code, std::string problem) {
    state().problem_code = code;
    state().problem = std::move(problem);
    return code;
}

}  // namespace internal

using internal::state;

namespace {

// Indexed by ErrorCode, so the order must follow the enum; a code added there without a text here
// would leave a null entry at the end.
constexpr const char* error_texts[error_count] = {
    "no error",
    "the music kit is not initialised",
    "no sound device was detected or chosen",
    "the sound output cannot be opened",
    "the module file cannot be read",
    "the file is not a module of the kind asked for",
    "the module is damaged",
    "no such module",
    "not supported by this music kit",
    "no loader for this type of module",
};

// Modules go first: freeing the playing one takes it away from the mixer before the output closes.
// With nothing loaded or opened this only clears the flags, so error_exit may call it at any
// stage.
void shut_output() {
    internal::release_modules();
    if (state().output_open) audio::close();
    state().output_open = false;
    state().initialised = false;
}

// The noted text is printed only if it was stored for this very code; otherwise an older failure's
// text could appear, so the general text from the table is used.
[[noreturn]] void die(const char* prefix, int code) {
    bool detailed = state().problem_code == code && !state().problem.empty();
    std::fprintf(stderr, "%s%s\n", prefix, detailed ? state().problem.c_str() : error_text(code));
    platform::exit(255);
}

}  // namespace

void set_defaults() {
    state().config = {};
    state().record = {};
}

// A driver that does not mix, such as "no sound", opens no output but still counts as initialised,
// so modules can be loaded and started on it. The default device number -1 ends in
// error_no_device.
void init() {
    int number = state().config.device;
    if (number < 0 || number >= device_count) error_exit(error_no_device);
    std::string problem;
    if (internal::drivers[number].mixes) {
        if (!audio::open(internal::mix, nullptr, &problem))
            error_exit(internal::fail(error_output, "cannot open the sound output: " + problem));
        state().output_open = true;
    }
    state().initialised = true;
    platform::trace_event("music init %d", number);
}

void close() {
    // Tested before shut_output, which clears the flag; a second close therefore ends the program
    // here.
    if (!state().initialised) die("FATAL MIDAS uninitialization failure: ", error_not_initialised);
    shut_output();
    platform::trace_event("music close");
}

const char* error_text(int code) {
    return code >= 0 && code < error_count ? error_texts[code] : "unknown error";
}

void error_exit(int code) {
    shut_output();
    die("MIDAS Error: ", code);
}

}  // namespace music_kit
