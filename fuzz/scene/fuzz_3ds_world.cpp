// Fuzz target of the 3DS world reader: any bytes, loaded as a world through
// the file dispatch, with normals computed, with and without the compatibility
// option; whatever loads must hold together.
#include <cstdint>
#include <cstdlib>

#include "fuzz/scene/scene_checks.h"
#include "scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz_scene::InputFile input("fuzz_3ds_world");
    const char* name = input.write(data, size);
    // By the engine's own rules, and as other programs' files are read.
    for (int32_t compat : {0, int32_t{opt_compat}}) {
        scene_init(opt_normals | compat);
        Scene* scene;
        if (scene_alloc(&scene) != 0) return 0;
        if (scene_load_world(name, scene) == 0)
            fuzz_scene::check_world(scene);
        else
            fuzz_scene::require(scene->world == nullptr);
        scene_free_world(scene);
        std::free(scene);
        scene_done();
    }
    return 0;
}
