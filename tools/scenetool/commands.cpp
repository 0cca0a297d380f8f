// The commands of scenetool.
#include "tools/scenetool/commands.h"

#include <strings.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/gltf/gltf.h"
#include "scene/gltf/texture_files.h"
#include "scene/scene.h"
#include "tools/scenetool/scene_file.h"
#include "tools/scenetool/scene_info.h"

namespace scenetool {

Options options;

namespace {

// The engine options of the show (hierarchy, morph, transform): a scene is
// dumped and counted as the show would see it at frame 0.
constexpr int32_t show_options = opt_hierarchy | opt_morph | opt_transform;

// A convert loads without the hierarchy: the load evaluates frame 0, and a
// camera or light without a position track under a parent would otherwise be
// saved moved by its parent, and be moved once more by every later update.
constexpr int32_t convert_options = 0;

// glTF is written from the engine's evaluation at every frame, with the
// hierarchy and morphs as the show applies them, and the normals the engine
// computes at load.
constexpr int32_t gltf_options = opt_hierarchy | opt_morph | opt_normals;

constexpr int exit_usage = 2;

// A scene of the engine, freed with everything its lists hold.
class LoadedScene {
public:
    explicit LoadedScene(int32_t engine_options) {
        scene_init(with_compat(engine_options));
        scene_alloc(&scene_);
    }
    ~LoadedScene() {
        if (scene_) {
            scene_free_motion(scene_);
            scene_free_world(scene_);
            std::free(scene_);
        }
        scene_done();
    }
    LoadedScene(const LoadedScene&) = delete;
    LoadedScene& operator=(const LoadedScene&) = delete;

    // Loads the file and makes the scene current; false (with the reason said)
    // when it cannot be had.
    bool load(const char* path) {
        std::string why = scene_ ? load_scene(path, scene_) : scene_error_text(err_nomem);
        if (!why.empty()) {
            std::fprintf(stderr, "scenetool: cannot load %s: %s\n", path, why.c_str());
            return false;
        }
        scene_set_current(scene_);
        return true;
    }
    Scene* get() const { return scene_; }

private:
    Scene* scene_ = nullptr;
};

// The frame the command line names, evaluated; false (with the reason said)
// when the scene has no such frame.
bool go_to_frame(const char* path) {
    if (!options.has_frame) return true;
    int err = scene_set_frame(options.frame);
    if (err == err_ok) err = scene_update();
    if (err == err_ok) return true;
    float start, end;
    if (err == err_badframe && scene_get_frames(&start, &end) == err_ok)
        std::fprintf(stderr, "scenetool: %s has no frame %g: its frames run from %g to below %g\n",
                     path, double(options.frame), double(start), double(end));
    else
        std::fprintf(stderr, "scenetool: cannot go to frame %g of %s: %s\n", double(options.frame),
                     path, scene_error_text(err));
    return false;
}

// Standard output may be a full disk or a closed pipe: that is a failure too.
int finish_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "scenetool: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

// Files of other programs are read as those programs read them, unless the
// command line asks for the engine's own rules.
int usage_error(const char* command, const char* what, const char* value) {
    if (value)
        std::fprintf(stderr, "scenetool: %s '%s'\n", what, value);
    else
        std::fprintf(stderr, "scenetool: %s\n", what);
    std::fprintf(stderr, "Try 'scenetool %s --help'.\n", command);
    return exit_usage;
}

int32_t with_compat(int32_t engine_options) {
    return options.strict ? engine_options : engine_options | opt_compat;
}

int run_dump(char** args) {
    LoadedScene scene(show_options);
    if (!scene.load(args[0]) || !go_to_frame(args[0])) return 1;
    scene_dump_world();
    scene_dump_keyframer();
    return finish_output();
}

namespace {

int convert_usage(const char* what, const char* value = nullptr) {
    return usage_error("convert", what, value);
}

bool ends_with_nocase(const char* text, const char* tail) {
    size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && strcasecmp(text + n - m, tail) == 0;
}

bool is_gltf(const char* path) {
    return ends_with_nocase(path, ".glb") || ends_with_nocase(path, ".gltf");
}

// A whole number or decimal, all of `text`.
bool parse_number(const char* text, float* out) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (end == text || *end || errno || !std::isfinite(v)) return false;
    *out = static_cast<float>(v);
    return true;
}

// "A:B", or "W:H" for a ratio.
bool parse_pair(const char* text, float* a, float* b) {
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    std::string first(text, colon);
    return parse_number(first.c_str(), a) && parse_number(colon + 1, b);
}

int write_gltf(const char* in, const char* out, GltfOptions options) {
    LoadedScene scene(gltf_options);
    if (!scene.load(in)) return 1;
    std::string dir = std::filesystem::path(in).parent_path().string();
    GltfTextureFiles files{dir.c_str()};
    gltf_use_texture_files(&options, &files);
    errno = 0;
    int err = scene_save_gltf(out, &options);
    float start = 0, end = 0;
    if (err == err_badframe && !options.frames_given && scene_get_frames(&start, &end) == err_ok &&
        double(end) - double(start) >= double(gltf_max_samples)) {
        std::fprintf(stderr,
                     "scenetool: cannot save %s: its frames %g to %g are more than the %d one "
                     "export samples; choose fewer with --frames A:B\n",
                     out, double(start), double(end), int(gltf_max_samples));
        return 1;
    }
    if (err != err_ok) {
        // The export's code says only "internal error" for a file it could not
        // write; errno holds the system's reason.
        const char* why = err != err_internal ? scene_error_text(err)
                          : errno != 0        ? std::strerror(errno)
                                              : "the file cannot be written there";
        std::fprintf(stderr, "scenetool: cannot save %s: %s\n", out, why);
        return 1;
    }
    return 0;
}

}  // namespace

int run_convert(int num_args, char** args) {
    std::vector<const char*> files;
    GltfOptions options;
    gltf_default_options(&options);
    bool gltf_option = false;
    for (int i = 0; i < num_args; ++i) {
        const char* a = args[i];
        // The value after an option, null when there is none.
        auto value = [&]() -> const char* { return i + 1 < num_args ? args[++i] : nullptr; };
        if (std::strcmp(a, "--no-animation") == 0) {
            options.animation = 0;
            gltf_option = true;
        } else if (std::strcmp(a, "--fps") == 0) {
            const char* v = value();
            if (!v) return convert_usage("--fps needs a number");
            if (!parse_number(v, &options.fps) || !(options.fps > 0))
                return convert_usage("--fps takes a number above 0, not", v);
            gltf_option = true;
        } else if (std::strcmp(a, "--frames") == 0) {
            const char* v = value();
            if (!v) return convert_usage("--frames needs A:B");
            if (!parse_pair(v, &options.first_frame, &options.last_frame) ||
                options.first_frame < 0 || options.last_frame < options.first_frame)
                return convert_usage("--frames takes A:B with 0 <= A <= B, not", v);
            options.frames_given = 1;
            gltf_option = true;
        } else if (std::strcmp(a, "--aspect") == 0) {
            const char* v = value();
            if (!v) return convert_usage("--aspect needs W:H or a number");
            float w = 0, h = 1;
            if (!(parse_pair(v, &w, &h) || parse_number(v, &w)) || !(w > 0) || !(h > 0))
                return convert_usage("--aspect takes W:H or a number above 0, not", v);
            options.aspect = w / h;
            gltf_option = true;
        } else if (a[0] == '-' && a[1] == '-') {
            // The same words as for every command given an option it does not take.
            std::fprintf(stderr,
                         "scenetool: convert takes no option '%s'\nTry 'scenetool --help'.\n", a);
            return exit_usage;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        // The same words as for every command that is given too few arguments.
        std::fprintf(stderr,
                     "scenetool: convert takes IN OUT (usage: scenetool convert IN OUT)\n"
                     "Try 'scenetool --help'.\n");
        return exit_usage;
    }
    if (!is_gltf(files[1]) && gltf_option)
        return convert_usage("--fps, --frames, --no-animation and --aspect are for glTF output");
    // An output that cannot be written is said before the input is read.
    if (std::string why = check_output(files[1]); !why.empty()) {
        std::fprintf(stderr, "scenetool: cannot save %s: %s\n", files[1], why.c_str());
        return 1;
    }
    if (is_gltf(files[1])) return write_gltf(files[0], files[1], options);

    char* plain[2] = {const_cast<char*>(files[0]), const_cast<char*>(files[1])};
    LoadedScene scene(convert_options);
    if (!scene.load(plain[0])) return 1;
    std::string why = save_scene(plain[1], scene.get());
    if (!why.empty()) {
        std::fprintf(stderr, "scenetool: cannot save %s: %s\n", plain[1], why.c_str());
        return 1;
    }
    return 0;
}

int run_info(char** args) {
    LoadedScene scene(show_options);
    if (!scene.load(args[0]) || !go_to_frame(args[0])) return 1;
    print_info(stdout, args[0], scene.get());
    if (options.has_frame) std::printf("  %-17s %g\n", "evaluated at:", double(options.frame));
    return finish_output();
}

}  // namespace scenetool
