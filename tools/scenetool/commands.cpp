#include "tools/scenetool/commands.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/scene.h"
#include "tools/scenetool/scene_file.h"
#include "tools/scenetool/scene_info.h"

namespace scenetool {

namespace {

// The engine options of the show (hierarchy, morph, transform): a scene is
// dumped and counted as the show would see it at frame 0.
constexpr int32_t show_options = opt_hierarchy | opt_morph | opt_transform;

// A convert loads without the hierarchy: the load evaluates frame 0, and a
// camera or light without a position track under a parent would otherwise be
// saved moved by its parent, and be moved once more by every later update.
constexpr int32_t convert_options = 0;

// A scene of the engine, freed with everything its lists hold.
class LoadedScene {
public:
    explicit LoadedScene(int32_t options) {
        scene_init(options);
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
    if (!scene.load(args[0])) return 1;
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
    if (!scene.load(args[0])) return 1;
    print_info(stdout, args[0], scene.get());
    return finish_output();
}

}  // namespace scenetool
