// Releasing what the lists of a scene own.
#include <cstdlib>
#include "scene/engine.h"
#include "scene/engine_state.h"
#include "scene/errors.h"

namespace {

// Releases what a world record owns besides itself.
void free_record_contents(const WorldNode* node) {
    // The record is an untyped pointer, so node->type alone decides the cast, and a node must
    // never carry a record of another type. The record block itself is left to scene_free_world;
    // an unknown type has only that block freed.
    switch (node->type) {
        case world_camera:
            std::free(static_cast<Camera*>(node->record)->name);
            break;
        case world_light:
            std::free(static_cast<Light*>(node->record)->name);
            break;
        case world_ambient:
            std::free(static_cast<Ambient*>(node->record)->name);
            break;
        case world_object: {
            auto* object = static_cast<Object*>(node->record);
            std::free(object->name);
            std::free(object->vertices);
            std::free(object->faces);
            std::free(object->smoothing);
            break;
        }
        case world_material: {
            auto* material = static_cast<Material*>(node->record);
            std::free(material->name);
            std::free(material->texture.filename);
            std::free(material->bump.filename);
            std::free(material->reflection.filename);
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Empties the list but leaves the Scene itself allocated. Keyframer nodes may still point at the
// records freed here, so they must not be evaluated afterwards.
int scene_free_world(Scene* scene) {
    if (!scene || !scene->world) return err_nullptr;
    for (WorldNode* node = scene->world; node;) {
        // The link is read before the node that holds it is freed.
        WorldNode* next = node->next;
        if (node->record) free_record_contents(node);
        std::free(node->record);
        std::free(node);
        node = next;
    }
    // Head and tail are cleared together so that neither points at a freed node; a second call
    // then returns err_nullptr.
    scene->world = scene->world_tail = nullptr;
    return err_ok;
}

// Frees nodes, track arrays and tracks, but not the records the nodes animate, which belong to the
// world list. It never looks into those records, so it can run after scene_free_world.
int scene_free_motion(Scene* scene) {
    if (!scene || !scene->keyframer) return err_nullptr;
    for (TrackNode* node = scene->keyframer; node;) {
        TrackNode* next = node->next;
        if (node->tracks) {
            // The length of the track array is not stored; it follows from the node type.
            int32_t slots = scene_track_slots(node->type);
            for (int32_t i = 0; i < slots; ++i) scene_free_track(node->tracks[i]);
        }
        std::free(node->tracks);
        std::free(node);
        node = next;
    }
    scene->keyframer = scene->keyframer_tail = nullptr;
    return err_ok;
}

// A world without keyframer nodes is still freed, but the result is then err_nullptr from the
// second step.
int scene_free(Scene* scene) {
    if (int err = scene_free_world(scene)) return err;
    return scene_free_motion(scene);
}

int scene_free_mesh(Scene* scene) {
    // The option tested is the calling thread's, whichever scene is passed.
    if (!scene || !scene->world || option_set(opt_transform)) return err_nullptr;
    for (WorldNode* node = scene->world; node; node = node->next) {
        if (node->type != world_object || !node->record) continue;
        auto* object = static_cast<Object*>(node->record);
        std::free(object->vertices);
        std::free(object->faces);
        std::free(object->smoothing);
        // Nulling the pointers keeps a later scene_free_world from freeing the arrays twice. Since
        // num_vertices keeps its value, readers have to test the pointer too, as object_bounds
        // does.
        object->vertices = nullptr;
        object->faces = nullptr;
        object->smoothing = nullptr;
    }
    return err_ok;
}

void scene_free_track(Track* track) {
    if (!track) return;
    for (Key* key = track->keys; key;) {
        Key* next = key->next;
        std::free(key);
        key = next;
    }
    std::free(track);
}
