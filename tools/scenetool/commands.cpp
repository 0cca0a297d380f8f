#include "tools/scenetool/commands.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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

// Files of other programs are read as those programs read them, unless the
// command line asks for the engine's own rules.
int32_t with_compat(int32_t engine_options) {
    return options.strict ? engine_options : engine_options | opt_compat;
}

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
        std::fprintf(stderr, "scenetool: cannot write the output\n");
        return 1;
    }
    return 0;
}

}  // namespace

int run_dump(char** args) {
    LoadedScene scene(show_options);
    if (!scene.load(args[0]) || !go_to_frame(args[0])) return 1;
    scene_dump_world();
    scene_dump_keyframer();
    return finish_output();
}

int run_convert(char** args) {
    LoadedScene scene(convert_options);
    if (!scene.load(args[0])) return 1;
    std::string why = save_scene(args[1], scene.get());
    if (!why.empty()) {
        std::fprintf(stderr, "scenetool: cannot save %s: %s\n", args[1], why.c_str());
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
