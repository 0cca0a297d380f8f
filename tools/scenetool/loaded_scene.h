// tools/scenetool/loaded_scene.h: a scene of the engine loaded by a command,
// with the calling thread's engine state set up for it.
#pragma once
#include <cstdint>
#include <string>

#include "scene/scene.h"

namespace scenetool {

// Sets the thread's engine up with the options (and opt_compat unless
// --strict) and frees the scene with everything its lists hold when it goes.
class LoadedScene {
public:
    explicit LoadedScene(int32_t engine_options);
    ~LoadedScene();
    LoadedScene(const LoadedScene&) = delete;
    LoadedScene& operator=(const LoadedScene&) = delete;

    // Loads the file and makes the scene current; false with the reason.
    bool load(const std::string& path, std::string* why);
    Scene* get() const { return scene_; }

private:
    Scene* scene_ = nullptr;
};

}  // namespace scenetool
