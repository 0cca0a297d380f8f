// platform/options.h: the command line of the show, which configures only the
// stand-in PC.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_names.h"

namespace platform {

// web: the page of the WebAssembly build, its only back end.
enum class Backend { window, headless, record, web };

struct ScriptedKey {
    uint32_t ms;  // show time of the press; the release follows at once
    ScanKey key;
};

struct Options {
    Backend backend = Backend::window;
    std::string record_file;
    std::string frames_dir;  // empty: no PNG files
    uint32_t frames_from = 0;
    uint32_t frames_to = UINT32_MAX;
    std::vector<ScriptedKey> keys;
    bool unpaced = false;
    std::string pc = "pentium";  // a name platform/period_pc.h knows
    bool fullscreen = false;
    bool vsync = true;  // the window presents at the display's vertical sync
    int scale = 3;
    bool square_pixels = false;
    bool integer_scale = false;
    bool mute = false;
    std::string trace_file;
    bool help = false;
    bool version = false;
};

// Parses argv[1..]. False with `error` (one line, without the program name) when
// an option is unknown, lacks its value or has a bad one.
bool parse_options(int argc, char** argv, Options* options, std::string* error);

// The text of --help.
std::string usage_text(const char* program);

}  // namespace platform
