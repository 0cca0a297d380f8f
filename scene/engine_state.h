// scene/engine_state.h: the engine's module-level state, shared by its files.
#pragma once
#include <cstdint>
#include "scene/records.h"
#include "scene/update.h"

struct EngineState {
    Scene* scene = nullptr;    // the current scene
    Camera* camera = nullptr;  // the active camera
    int32_t options = 0;       // EngineOptions bits
    UpdateWork work;           // counted by the last scene_update
};

// The calling thread's: each thread has its own current scene, options and
// active camera.
extern thread_local EngineState engine_state;

inline bool option_set(int32_t option) { return (engine_state.options & option) != 0; }
