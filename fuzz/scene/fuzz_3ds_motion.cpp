// Fuzz target of the 3DS keyframer reader: any bytes, loaded as a whole scene
// through the file dispatch with the show's options (with and without the
// compatibility option), then played at a few
// frames through its first camera; whatever loads must hold together.
#include <cstdint>
#include <cstdlib>

#include "fuzz/scene/scene_checks.h"
#include "scene/scene.h"

namespace {

void play(Scene* scene) {
    scene_set_current(scene);
    WorldNode* camera = nullptr;
    scene_find_first(world_camera, &camera);
    scene_set_camera(camera ? static_cast<Camera*>(camera->record) : nullptr);
    float start, end;
    if (scene_get_frames(&start, &end) != 0) return;
    for (float f : {start, (start + end) / 2, end - 1}) {
        scene_set_frame(f);
        scene_update();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz_scene::InputFile input("fuzz_3ds_motion");
    const char* name = input.write(data, size);
    // By the engine's own rules, and as other programs' files are read.
    for (int32_t compat : {0, int32_t{opt_compat}}) {
        scene_init(opt_hierarchy | opt_morph | opt_transform | compat);
        Scene* scene;
        if (scene_alloc(&scene) != 0) return 0;
        int err = scene_load(name, scene);
        if (scene->world) fuzz_scene::check_world(scene);
        if (err == 0) {
            fuzz_scene::check_keyframer(scene);
            play(scene);
        } else {
            fuzz_scene::require(scene->keyframer == nullptr);
        }
        scene_set_camera(nullptr);
        scene_free_motion(scene);
        scene_free_world(scene);
        std::free(scene);
        scene_done();
    }
    return 0;
}
