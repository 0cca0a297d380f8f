// Fuzz target of the scene viewer: 3DS or native bytes loaded as a whole scene
// and drawn at 32 x 24 through the automatic camera and each of the scene's
// cameras at its first, middle and last frames, in true colour and in the
// 256-colour look; every picture must have the view's size.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fuzz/scene/scene_checks.h"
#include "scene/scene.h"
#include "view/scene_view.h"

namespace {

using fuzz_scene::require;

void draw(const std::string& dir, bool palette) {
    SceneViewOptions options;
    options.width = 32;
    options.height = 24;
    options.palette = palette;
    // No texture map of the input's is found: maps come from a folder with none.
    options.texture_directory = dir;
    SceneView view(options);
    require(view.width() == 32 && view.height() == 24);
    const float first = view.first_frame(), last = view.last_frame();
    std::vector<Camera*> cameras{nullptr};
    cameras.insert(cameras.end(), view.cameras().begin(), view.cameras().end());
    // Only the first few: a scene of thousands of cameras is the reader's to limit.
    if (cameras.size() > 4) cameras.resize(4);
    for (Camera* camera : cameras)
        for (float f : {first, first + (last - first) / 2, last}) {
            view.draw(f, camera);
            require(palette ? view.pixels().size() == 32u * 24u
                            : view.rgba().size() == 32u * 24u * 4u);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* extension = fuzz_scene::scene_extension(data, size);
    static fuzz_scene::InputFile input_3ds("fuzz_view");
    static fuzz_scene::InputFile input_vrn("fuzz_view", ".vrn");
    const char* name = (extension[1] == 'v' ? input_vrn : input_3ds).write(data, size);
    scene_init(opt_hierarchy | opt_normals | opt_morph | opt_transform);
    Scene* scene;
    if (scene_alloc(&scene) != 0) return 0;
    if (scene_load(name, scene) == 0) {
        scene_set_current(scene);
        draw("/nonexistent-maps", false);
        draw("/nonexistent-maps", true);
    }
    scene_free_motion(scene);
    scene_free_world(scene);
    std::free(scene);
    scene_done();
    return 0;
}
