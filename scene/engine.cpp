// The engine's state and the current scene's frames.
#include "scene/engine.h"
#include "scene/engine_state.h"
#include "scene/errors.h"
#include "scene/float_bits.h"

// One per thread, so that threads load and export scenes of their own side by
// side (docs/engine.md).
thread_local EngineState engine_state;

int scene_init(int32_t options) {
    engine_state = EngineState{nullptr, nullptr, options, {}};
    return err_ok;
}

int scene_done() {
    engine_state.scene = nullptr;
    engine_state.options = 0;
    return err_ok;
}

int32_t scene_get_options() { return engine_state.options; }

int scene_set_current(Scene* scene) {
    if (!scene) return err_nullptr;
    engine_state.scene = scene;
    return err_ok;
}

int scene_get_current(Scene** out) {
    *out = engine_state.scene;
    return err_ok;
}

int scene_set_camera(Camera* camera) {
    engine_state.camera = camera;
    return err_ok;
}

int scene_get_camera(Camera** out) {
    *out = engine_state.camera;
    return err_ok;
}

namespace {

// The checks every frame operation makes first: a current scene with keyframer
// nodes and a frame range that is not empty.
int check_frames() {
    const Scene* scene = engine_state.scene;
    if (!scene || !scene->keyframer) return err_notloaded;
    if (is_zero(scene->frame_end - scene->frame_start)) return err_noframes;
    return err_ok;
}

}  // namespace

int scene_get_frames(float* start, float* end) {
    if (int err = check_frames()) return err;
    *start = engine_state.scene->frame_start;
    *end = engine_state.scene->frame_end;
    return err_ok;
}

int scene_set_frame(float frame) {
    if (int err = check_frames()) return err;
    Scene* scene = engine_state.scene;
    // Written as the range test so that a NaN frame is refused too.
    if (!(frame >= scene->frame_start && frame < scene->frame_end)) return err_badframe;
    scene->frame = frame;
    return err_ok;
}

int scene_get_frame(float* out) {
    if (int err = check_frames()) return err;
    *out = engine_state.scene->frame;
    return err_ok;
}
