// tools/scenetool/scene_info.h: what a scene holds, counted.
#pragma once
#include <cstdint>
#include <cstdio>

#include "scene/scene.h"

namespace scenetool {

struct SceneCounts {
    int64_t meshes = 0;   // objects with geometry of their own
    int64_t dummies = 0;  // objects of the keyframer hierarchy only
    int64_t faces = 0;
    int64_t vertices = 0;
    int64_t materials = 0;
    int64_t cameras = 0;
    int64_t lights = 0;
    int64_t ambients = 0;
    int64_t nodes = 0;  // keyframer nodes
    int64_t tracks = 0;
    int64_t keys = 0;
};

SceneCounts count_scene(const Scene* scene);

// One screen of counts and the frame range, headed by the file's name.
void print_info(std::FILE* out, const char* name, const Scene* scene);

}  // namespace scenetool
