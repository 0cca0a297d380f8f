// A scene loaded by a command, freed with everything its lists hold.
#include "tools/scenetool/loaded_scene.h"

#include <cstdlib>

#include "tools/scenetool/commands.h"
#include "tools/scenetool/scene_file.h"

namespace scenetool {

// Binds an engine scene to a C++ object's lifetime: construction sets up the engine and allocates,
// load fills the scene and makes it current, destruction frees both. The shared options must be
// set before construction, when with_compat reads them.
Options options;

int32_t with_compat(int32_t engine_options) {
    return options.strict ? engine_options : engine_options | opt_compat;
}

LoadedScene::LoadedScene(int32_t engine_options) {
    scene_init(with_compat(engine_options));
    scene_alloc(&scene_);
}

LoadedScene::~LoadedScene() {
    if (scene_) {
        scene_set_camera(nullptr);
        scene_free_motion(scene_);
        scene_free_world(scene_);
        std::free(scene_);
    }
    scene_done();
}

bool LoadedScene::load(const std::string& path, std::string* why) {
    *why = scene_ ? load_scene(path, scene_) : scene_error_text(err_nomem);
    // An empty reason means success; after a failure the destructor still frees the scene.
    if (!why->empty()) return false;
    scene_set_current(scene_);
    return true;
}

}  // namespace scenetool
