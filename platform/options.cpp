// Reads the show's command line into the options of the stand-in PC.
#include "platform/options.h"

#include <charconv>
#include <string_view>

#include "platform/period_pc.h"

namespace platform {

namespace {

// Takes plain decimal digits only and must use up the whole text: "250" passes, while "", "+5", "
// 5" and "12ms" fail, as does 4294967296, which does not fit 32 bits. A false result can still
// have changed `value`: "12ms" leaves 12 in it.
bool parse_number(std::string_view text, uint32_t* value) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

// "MS:KEY,MS:KEY,..."
bool parse_keys(std::string_view text, std::vector<ScriptedKey>* keys, std::string* error) {
    // Each round cuts one item off the front: "500:esc,900:0x1c" gives "500:esc" and leaves
    // "900:0x1c". An empty text adds no keys, and one trailing comma is accepted because nothing
    // is left after it; a doubled comma yields an empty item, which is refused.
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        size_t colon = item.find(':');
        ScriptedKey k{};
        // The test for a missing colon must come first, because npos + 1 wraps to 0 and the whole
        // item would then be looked up as a key name.
        if (colon == std::string_view::npos || !parse_number(item.substr(0, colon), &k.ms) ||
            !key_by_name(item.substr(colon + 1), &k.key)) {
            *error = "bad key press '" + std::string(item) +
                     "' (expected MS:KEY, KEY a name such as esc or a code such as 0x1c)";
            return false;
        }
        // Appends, so a second --keys adds to the first, and items ahead of a bad one stay in the
        // list.
        keys->push_back(k);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return true;
}

// An option without a value. The member pointer says which bool of Options it turns on, so a new
// switch needs only a table row and its field.
struct Flag {
    const char* name;
    bool Options::*field;
};

// Rows can only set a field to true, and two names may share one, as --help and -h do. The
// --headless option is handled in parse_one instead, since it selects a back end rather than
// setting a bool.
constexpr Flag flags[] = {
    {"--unpaced", &Options::unpaced},
    {"--fullscreen", &Options::fullscreen},
    {"--square-pixels", &Options::square_pixels},
    {"--integer-scale", &Options::integer_scale},
    {"--mute", &Options::mute},
    {"--help", &Options::help},
    {"-h", &Options::help},
    {"--version", &Options::version},
};

using ValueParser = bool (*)(std::string_view value, Options* o, std::string* error);

// An option that takes a value. Its parser stores the value in the options, or fills the error
// text and returns false, which ends the parsing.
struct Valued {
    const char* name;
    ValueParser parse;
};

// Here `what` is the option's name as the message shows it, so both frame limits share one
// wording.
bool number_into(std::string_view value, uint32_t* field, const char* what, std::string* error) {
    if (parse_number(value, field)) return true;
    *error = std::string("bad ") + what + " '" + std::string(value) + "' (expected milliseconds)";
    return false;
}

constexpr Valued valued[] = {
    {"--record",
     [](std::string_view v, Options* o, std::string*) {
         // Naming a file also selects the back end. An empty name passes here and is refused at
         // the end of parse_options.
         o->backend = Backend::record;
         o->record_file = v;
         return true;
     }},
    {"--frames",
     [](std::string_view v, Options* o, std::string*) {
         o->frames_dir = v;
         return true;
     }},
    {"--frames-from",
     [](std::string_view v, Options* o, std::string* e) {
         return number_into(v, &o->frames_from, "--frames-from", e);
     }},
    {"--frames-to", [](std::string_view v, Options* o,
                       std::string* e) { return number_into(v, &o->frames_to, "--frames-to", e); }},
    {"--keys",
     [](std::string_view v, Options* o, std::string* e) { return parse_keys(v, &o->keys, e); }},
    {"--scale",
     [](std::string_view v, Options* o, std::string* e) {
         // Parsed into a local, so a refused value such as 0 or 17 leaves the scale as it was; the
         // range test also makes the cast to int lossless.
         uint32_t n = 0;
         if (parse_number(v, &n) && n >= 1 && n <= 16) {
             o->scale = static_cast<int>(n);
             return true;
         }
         *e = "bad --scale '" + std::string(v) + "' (expected 1 to 16)";
         return false;
     }},
    {"--pc",
     [](std::string_view v, Options* o, std::string* e) {
         // The name is looked up now, so an unknown PC is reported together with the names that
         // would be accepted.
         if (pc::find_model(v) != nullptr) {
             o->pc = v;
             return true;
         }
         *e = "bad --pc '" + std::string(v) + "' (expected " + pc::model_names() + ")";
         return false;
     }},
    {"--vsync",
     [](std::string_view v, Options* o, std::string* e) {
         if (v == "on" || v == "off") {
             o->vsync = v == "on";
             return true;
         }
         *e = "bad --vsync '" + std::string(v) + "' (expected on or off)";
         return false;
     }},
    {"--trace",
     [](std::string_view v, Options* o, std::string*) {
         o->trace_file = v;
         return true;
     }},
};

// Handles the argument at `*i`, and moves `*i` on when the option's value is the argument after
// it. Switches must match in full, so "--mute=1" matches no flag, is then looked up as "--mute"
// among the valued options, and ends as unknown.
bool parse_one(std::string_view arg, int* i, int argc, char** argv, Options* o,
               std::string* error) {
    if (arg == "--headless") {
        o->backend = Backend::headless;
        return true;
    }
    for (const Flag& f : flags) {
        if (arg == f.name) {
            o->*f.field = true;
            return true;
        }
    }
    // Only the first '=' splits: "--record=a=b.mp4" gives the name "--record" and the value
    // "a=b.mp4". Without one, eq is npos and the name is the whole argument.
    size_t eq = arg.find('=');
    std::string_view name = arg.substr(0, eq);
    for (const Valued& v : valued) {
        if (name != v.name) continue;
        if (eq != std::string_view::npos) return v.parse(arg.substr(eq + 1), o, error);
        // Reached only when there was no '='; "--scale=" goes to its parser with an empty value
        // instead. The test keeps the read below within argv.
        if (*i + 1 >= argc) {
            *error = std::string(v.name) + " needs a value";
            return false;
        }
        // Advancing the caller's index makes its loop skip the value: for "--scale 4 --mute" the
        // next argument looked at is "--mute". The value is taken whatever it looks like, even
        // with leading dashes.
        return v.parse(argv[++*i], o, error);
    }
    *error = "unknown option '" + std::string(arg) + "'";
    return false;
}

}  // namespace

// Stops at the first bad argument with `error` set; what earlier arguments stored in `options`
// stays there. Help and version requests are only recorded, for the caller to act on.
bool parse_options(int argc, char** argv, Options* options, std::string* error) {
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!parse_one(arg, &i, argc, argv, options, error)) return false;
        headless = headless || arg == "--headless";
    }
    if (headless && options->backend == Backend::record) {
        *error = "--headless and --record cannot be used together";
        return false;
    }
    if (options->backend == Backend::record && options->record_file.empty()) {
        *error = "--record needs a file name";
        return false;
    }
    // Compared after the loop because the two limits may come in either order; equal limits are
    // allowed.
    if (options->frames_from > options->frames_to) {
        *error = "--frames-from is after --frames-to";
        return false;
    }
    return true;
}

// The list of options is written by hand, not built from the tables above, so a new row there
// needs its lines here too. The raw string keeps line breaks and indentation exactly as typed.
std::string usage_text(const char* program) {
    return std::string("usage: ") + program + " [options]\n" +
           R"(Plays the show: in a window with sound, headless, or into a video file.
The options set up the stand-in PC only; the show itself has no settings.

Back ends (the window is the default):
  --headless          no window and no sound, on a virtual clock: the show runs
                      as fast as it computes, the same on every run
  --record FILE       record every display refresh and the music into FILE
                      through ffmpeg (e.g. show.mp4), on the virtual clock

Picture:
  --fullscreen        start in fullscreen (Alt+Enter or F11 toggles it)
  --vsync on|off      on (the default): the window shows, at each of the
                      display's vertical syncs, the latest refresh of the show
                      due by then, dropping or repeating refreshes evenly when
                      the display does not run at 70 Hz; off: each refresh is
                      shown as it comes, unsynchronised (it may tear)
  --scale N           window (and recording) size: N times 320 x 240 (default 3)
  --square-pixels     show the raw 320 x 200 shape (8:5) instead of the 4:3 of a
                      CRT
  --integer-scale     make every row of the picture the same whole number of
                      rows high, keeping 4:3 (with --square-pixels: n x n pixels)
  --unpaced           let frames replace each other before they were displayed
                      (by default every frame the show draws is seen for at
                      least one refresh, 70.086 per second)
  --pc NAME           the PC whose speed paces the frames the show draws as fast
                      as it can: pentium (a 1995 Pentium, the default), 486, or
                      fast (one refresh a frame). The music is fitted to the
                      Pentium: a module cannot follow a PC's speed, so on a 486
                      the 3D part runs 9 s longer, the tune's climax comes in
                      the tunnel and the scroll ends in silence, as on a 486
  --frames DIR        write every display refresh as a PNG file into DIR
  --frames-from MS    ... starting at show time MS
  --frames-to MS      ... up to show time MS

Sound:
  --mute              play silence (the music still advances)

Testing:
  --keys MS:KEY,...   press and release keys at show times in ms; KEY is a name
                      (esc, space, enter, a, f1, up, ...) or a scan code (0x1c)
  --trace FILE        write one line per platform event into FILE

  --help              this text
  --version           the version

In the window: Escape ends the show, F12 saves a screenshot, closing the window
ends the show as Escape does. Alt+Enter, F11 and F12 never reach the show.
)";
}

}  // namespace platform
