// tests/scene/io/scene_files.h: scene files on disk for the tests, and scenes
// loaded from them that free themselves.
#pragma once
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "tests/support/files.h"

namespace scene_io_test {

// A directory of this test process's own, removed when the process ends.
inline const std::filesystem::path& temp_dir() {
    static const TempDir dir("scene-io-test");
    return dir.path();
}

// Writes `bytes` to a file `name` in the temporary directory; returns its path.
inline std::string write_temp(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::path path = temp_dir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// A scene of its own, freed with everything its lists hold.
struct OwnedScene {
    Scene* scene = nullptr;
    OwnedScene() { scene_alloc(&scene); }
    ~OwnedScene() {
        scene_free_motion(scene);
        scene_free_world(scene);
        std::free(scene);
    }
    OwnedScene(const OwnedScene&) = delete;
    OwnedScene& operator=(const OwnedScene&) = delete;
    Scene* operator->() const { return scene; }
};

// The objects of a scene's world list, in list order.
inline std::vector<Object*> objects(const Scene* scene) {
    std::vector<Object*> out;
    for (WorldNode* n = scene->world; n; n = n->next)
        if (n->type == world_object) out.push_back(static_cast<Object*>(n->record));
    return out;
}

template <typename T>
std::vector<T*> records(const Scene* scene, uint32_t type) {
    std::vector<T*> out;
    for (WorldNode* n = scene->world; n; n = n->next)
        if (n->type == type) out.push_back(static_cast<T*>(n->record));
    return out;
}

inline std::vector<TrackNode*> track_nodes(const Scene* scene) {
    std::vector<TrackNode*> out;
    for (TrackNode* n = scene->keyframer; n; n = n->next) out.push_back(n);
    return out;
}

inline std::vector<Key*> keys(const Track* track) {
    std::vector<Key*> out;
    for (Key* k = track ? track->keys : nullptr; k; k = k->next) out.push_back(k);
    return out;
}

}  // namespace scene_io_test
