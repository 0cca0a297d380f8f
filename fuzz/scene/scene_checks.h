// fuzz/scene/scene_checks.h: what every loaded scene must hold, whatever file
// it came from, and the file the fuzz targets load their input from.
#pragma once
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/scene.h"

namespace fuzz_scene {

// A file of this process's own, in memory when the system has a memory file
// system (a file on disk per input would make the fuzzer wait on the disk),
// else in the current directory; neither name has a "." before its extension.
class InputFile {
public:
    explicit InputFile(const char* stem, const char* extension = ".3ds")
        : name_((access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "") + std::string(stem) + "_" +
                std::to_string(getpid()) + extension) {}
    ~InputFile() { std::remove(name_.c_str()); }
    const char* write(const uint8_t* data, size_t size) {
        std::FILE* f = std::fopen(name_.c_str(), "wb");
        if (!f) std::abort();
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
        return name_.c_str();
    }

private:
    std::string name_;
};

inline void require(bool condition) {
    if (!condition) std::abort();
}

inline bool in_world(const Scene* scene, const void* record, uint32_t type) {
    for (WorldNode* n = scene->world; n; n = n->next)
        if (n->record == record) return n->type == type;
    return false;
}

// Faces point into their own object's vertices, materials into the world.
inline void check_world(const Scene* scene) {
    for (WorldNode* n = scene->world; n; n = n->next) {
        require(n->record != nullptr);
        if (n->type != world_object) continue;
        auto* o = static_cast<const Object*>(n->record);
        require(o->num_vertices >= 0 && o->num_faces >= 0);
        require((o->num_vertices == 0) == (o->vertices == nullptr));
        for (int i = 0; i < o->num_faces; ++i) {
            const Face& f = o->faces[i];
            require(f.a >= 0 && f.a < o->num_vertices && f.pa == &o->vertices[f.a]);
            require(f.b >= 0 && f.b < o->num_vertices && f.pb == &o->vertices[f.b]);
            require(f.c >= 0 && f.c < o->num_vertices && f.pc == &o->vertices[f.c]);
            require(!f.mat || in_world(scene, f.mat, world_material));
        }
    }
}

// Which reader takes the bytes: the native format's by its magic, else 3DS.
inline const char* scene_extension(const uint8_t* data, size_t size) {
    return size >= 4 && data[0] == 'V' && data[1] == 'N' && data[2] == 0 && data[3] == 0 ? ".vrn"
                                                                                         : ".3ds";
}

inline uint32_t animated_kind(uint32_t node_type) { return scene_animated_type(node_type); }

// Keyframer nodes animate world records of their own kind; tracks count their
// keys.
inline void check_keyframer(const Scene* scene) {
    for (TrackNode* n = scene->keyframer; n; n = n->next) {
        require(n->tracks != nullptr);
        require(in_world(scene, n->record, animated_kind(n->type)));
        for (int s = 0; s < scene_track_slots(n->type); ++s) {
            const Track* t = n->tracks[s];
            if (!t) continue;
            int count = 0;
            for (const Key* k = t->keys; k; k = k->next) ++count;
            require(count == t->num_keys);
        }
    }
}

}  // namespace fuzz_scene
