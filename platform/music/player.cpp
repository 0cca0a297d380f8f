// Modules: the loaders, playing, and the mixer the sound output pulls.
#include <xmp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "fileio/regular_file.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/music/kit_state.h"
#include "platform/trace.h"

namespace music_kit {

struct Module {
    xmp_context player;
    bool loop;
    std::string name;
};

namespace {

using Bytes = std::vector<uint8_t>;

// Read by the audio thread under audio::lock.
Module* playing = nullptr;
std::vector<std::unique_ptr<Module>> loaded;

bool has_text(const Bytes& b, size_t at, const char* text) {
    size_t n = std::strlen(text);
    return b.size() >= at + n && std::memcmp(b.data() + at, text, n) == 0;
}

// Each loader takes only files that carry its format's signature, as a tracker's
// own loader does; libxmp by itself would play whatever format it recognises.
// Each loader takes only files that carry its format's signature, as a tracker's
// own loader does; libxmp by itself would play whatever format it recognises.
bool is_s3m(const Bytes& b) { return has_text(b, 0x2C, "SCRM"); }
bool is_xm(const Bytes& b) { return has_text(b, 0, "Extended Module: "); }

// 31-instrument modules carry a tag at 1080 that names the tracker or the channel
// count: "M.K.", "8CHN", "16CH", ...
bool is_mod(const Bytes& b) {
    constexpr const char* tags[] = {"M.K.", "M!K!", "M&K!", "FLT4", "FLT8", "CD81", "OKTA"};
    if (std::any_of(std::begin(tags), std::end(tags),
                    [&](const char* t) { return has_text(b, 1080, t); }))
        return true;
    if (b.size() < 1084) return false;
    auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
    const uint8_t* t = b.data() + 1080;
    return (digit(t[0]) && has_text(b, 1081, "CHN")) ||
           (digit(t[0]) && digit(t[1]) && has_text(b, 1082, "CH"));
}

struct Kind {
    const char* article;
    const char* label;
    bool (*matches)(const Bytes&);
};
constexpr Kind xm_kind{"an", "XM", is_xm};
constexpr Kind s3m_kind{"an", "S3M", is_s3m};
constexpr Kind mod_kind{"a", "MOD", is_mod};

// The whole file; false with a message naming the file and the reason.
bool read_all(const char* name, std::FILE* given, Bytes* bytes, std::string* problem) {
    errno = 0;
    std::string why;
    std::FILE* f = given ? given : platform::open_file(name, "rb", &why);
    if (!f) {
        *problem = std::string("cannot read ") + name + ": " +
                   (why.empty() ? std::strerror(errno ? errno : ENOENT) : why.c_str());
        return false;
    }
    // No more than a regular file's size; a stream of a FIFO or a device is
    // refused rather than read without end.
    bool read = false;
    try {
        read = fileio::read_stream(f, bytes, &why);
    } catch (const std::bad_alloc&) {
        why = std::strerror(ENOMEM);
    }
    if (!given) std::fclose(f);
    if (!read) *problem = std::string("cannot read ") + name + ": " + why;
    return read;
}

int load(const Kind& kind, const char* name, int loop, std::FILE* file, Module** module) {
    using internal::fail;
    if (!module || !name) return fail(error_bad_handle, "no place for the module");
    *module = nullptr;
    Bytes bytes;
    std::string problem;
    if (!read_all(name, file, &bytes, &problem)) return fail(error_unreadable, problem);
    if (!kind.matches(bytes))
        return fail(error_wrong_kind,
                    std::string(name) + " is not " + kind.article + " " + kind.label + " module");
    xmp_context player = xmp_create_context();
    if (!player)
        return fail(error_bad_module, std::string("cannot load ") + name + ": out of memory");
    if (xmp_load_module_from_memory(player, bytes.data(), static_cast<long>(bytes.size())) != 0) {
        xmp_free_context(player);
        return fail(error_bad_module, std::string(name) + ": damaged " + kind.label + " module");
    }
    loaded.push_back(std::make_unique<Module>(Module{player, loop != 0, name}));
    *module = loaded.back().get();
    platform::trace_event("music load %s", name);
    return ok;
}

bool is_loaded(const Module* m) {
    return m &&
           std::any_of(loaded.begin(), loaded.end(), [&](const auto& p) { return p.get() == m; });
}

void set_playing(Module* m) {
    audio::lock();
    playing = m;
    audio::unlock();
}

}  // namespace

namespace internal {

void mix(void*, int16_t* samples, int frames) {
    // libxmp counts loops: 0 plays for ever, 1 ends at the end of the order list.
    int bytes = frames * 2 * static_cast<int>(sizeof(int16_t));
    if (!playing || xmp_play_buffer(playing->player, samples, bytes, playing->loop ? 0 : 1) != 0)
        std::memset(samples, 0, static_cast<size_t>(bytes));
}

void release_modules() {
    while (!loaded.empty()) free_module(loaded.back().get());
}

}  // namespace internal

int load_xm(const char* name, int loop, std::FILE* file, Module** module) {
    return load(xm_kind, name, loop, file, module);
}

int load_s3m(const char* name, int loop, std::FILE* file, Module** module) {
    return load(s3m_kind, name, loop, file, module);
}

int load_mod(const char* name, int loop, std::FILE* file, Module** module) {
    return load(mod_kind, name, loop, file, module);
}

int play(Module* m, int effect_channels) {
    using internal::fail;
    if (!internal::state().initialised)
        return fail(error_not_initialised, error_text(error_not_initialised));
    if (!is_loaded(m)) return fail(error_bad_handle, error_text(error_bad_handle));
    if (effect_channels != 0) return fail(error_unsupported, "no channels for sound effects");
    if (playing) stop(playing);
    const auto& config = internal::state().config;
    if (xmp_start_player(m->player, config.rate, 0) != 0)
        return fail(error_unsupported, "cannot mix at " + std::to_string(config.rate) + " Hz");
    xmp_set_player(m->player, XMP_PLAYER_INTERP, config.interpolation);
    set_playing(m);
    platform::trace_event("music play %s", m->name.c_str());
    return ok;
}

int stop(Module* m) {
    if (!is_loaded(m)) return internal::fail(error_bad_handle, error_text(error_bad_handle));
    if (playing != m) return ok;
    set_playing(nullptr);
    xmp_end_player(m->player);
    platform::trace_event("music stop %s", m->name.c_str());
    return ok;
}

int free_module(Module* m) {
    if (!is_loaded(m)) return internal::fail(error_bad_handle, error_text(error_bad_handle));
    stop(m);
    xmp_release_module(m->player);
    xmp_free_context(m->player);
    loaded.erase(
        std::find_if(loaded.begin(), loaded.end(), [&](const auto& p) { return p.get() == m; }));
    return ok;
}

}  // namespace music_kit
