// camera_path: where each camera of a scene file stands at every frame of its
// keyframer, one line per camera and frame. A small program of the kind that
// uses the scene engine from outside this project: see docs/engine.md.
#include <cstdio>
#include <cstdlib>

#include "scene/scene.h"

namespace {

void print_cameras(const Scene* scene, float frame) {
    for (const WorldNode* node = scene->world; node; node = node->next) {
        if (node->type != world_camera) continue;
        const auto* camera = static_cast<const Camera*>(node->record);
        std::printf("%8.2f  %-12s %10.3f %10.3f %10.3f\n", double(frame),
                    camera->name ? camera->name : "", double(camera->position.x),
                    double(camera->position.y), double(camera->position.z));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: camera_path SCENE-FILE\n");
        return 2;
    }
    // Parents carry their children; files of other programs are read as those
    // programs read them.
    scene_init(opt_hierarchy | opt_compat);
    Scene* scene = nullptr;
    if (int err = scene_alloc(&scene)) {
        std::fprintf(stderr, "camera_path: %s\n", scene_error_text(err));
        return 1;
    }
    if (int err = scene_load(argv[1], scene)) {
        std::fprintf(stderr, "camera_path: cannot load %s: %s\n", argv[1], scene_error_text(err));
        std::free(scene);
        return 1;
    }
    scene_set_current(scene);

    float start, end;
    if (scene_get_frames(&start, &end) != err_ok) {
        print_cameras(scene, 0);  // no keyframer: the cameras as the file places them
    } else {
        // start to end, both included: the last keys are at end, which
        // scene_set_frame's half-open range leaves out, so it is set directly.
        for (int32_t i = 0; start + float(i) <= end; ++i) {
            const float frame = start + float(i);
            if (scene_set_frame(frame) != err_ok) scene->frame = frame;
            if (scene_update() != err_ok) break;
            print_cameras(scene, frame);
        }
    }

    scene_free(scene);  // the records, their arrays and names, tracks and keys
    std::free(scene);   // the Scene itself came from scene_alloc (calloc)
    scene_done();
    return 0;
}
