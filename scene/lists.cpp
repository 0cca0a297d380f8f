// scene/lists.cpp: building the two lists of the current scene.
#include <bit>
#include <cstdlib>
#include "scene/engine.h"
#include "scene/engine_state.h"
#include "scene/errors.h"

namespace {

// Slot that a node type files each TrackKind into, -1 where it takes no such
// kind. Rows by node type (bit number of the code), columns by kind 1-8.
constexpr int kinds = 8;
constexpr int slot_by_kind[7][kinds] = {
    // position rotation scale fov roll color morph hide
    {0, -1, -1, 1, 2, -1, -1, -1},    // camera source
    {0, -1, -1, -1, -1, -1, -1, -1},  // camera target
    {0, -1, -1, -1, -1, 1, -1, -1},   // light source
    {0, -1, -1, -1, 2, 1, -1, -1},    // spotlight source
    {0, -1, -1, -1, -1, -1, -1, -1},  // light target
    {0, 2, 1, -1, -1, -1, 3, 4},      // object track
    {-1, -1, -1, -1, -1, 0, -1, -1},  // ambient track
};

int slot_for(uint32_t node_type, int32_t kind) {
    if (!std::has_single_bit(node_type) || kind < 1 || kind > kinds) return -1;
    int row = std::countr_zero(node_type);
    return row < 7 ? slot_by_kind[row][kind - 1] : -1;
}

// False when the record is in the world list under another type than the node
// animates: the update would write, say, an Object's fields into a smaller
// Material, past its end. Records outside the world list are the caller's.
bool record_fits(const Scene* scene, uint32_t node_type, const void* record) {
    uint32_t wanted = scene_animated_type(node_type);
    if (!record || !wanted) return true;
    for (const WorldNode* w = scene->world; w; w = w->next)
        if (w->record == record) return w->type == wanted;
    return true;
}

TrackNode* find_track_node(TrackNode* node, int32_t id) {
    while (node && node->id != id) node = node->next;
    return node;
}

}  // namespace

uint32_t scene_animated_type(uint32_t node_type) {
    switch (node_type) {
        case node_camera:
        case node_camera_target:
            return world_camera;
        case node_light:
        case node_spotlight:
        case node_light_target:
            return world_light;
        case node_object:
            return world_object;
        case node_ambient:
            return world_ambient;
        default:
            return 0;
    }
}

int scene_add_world(int32_t type, void* record) {
    Scene* scene = engine_state.scene;
    if (!scene) return err_notloaded;
    auto* node = static_cast<WorldNode*>(std::calloc(1, sizeof(WorldNode)));
    if (!node) return err_nomem;
    node->type = static_cast<uint32_t>(type);
    node->record = record;
    node->prev = scene->world_tail;
    if (scene->world_tail)
        scene->world_tail->next = node;
    else
        scene->world = node;
    scene->world_tail = node;
    return err_ok;
}

int scene_add_track(int32_t type, int32_t id, int32_t parent_id, Track** tracks, void* record) {
    Scene* scene = engine_state.scene;
    if (!scene) return err_notloaded;
    auto* node = static_cast<TrackNode*>(std::calloc(1, sizeof(TrackNode)));
    if (!node) return err_nomem;
    node->type = static_cast<uint32_t>(type);
    node->id = id;
    node->tracks = tracks;
    node->record = record_fits(scene, node->type, record) ? record : nullptr;
    // Only earlier nodes can be parents, so a node naming its own id stays a
    // root instead of becoming its own child.
    TrackNode* parent = parent_id == -1 ? nullptr : find_track_node(scene->keyframer, parent_id);
    node->prev = scene->keyframer_tail;
    if (scene->keyframer_tail)
        scene->keyframer_tail->next = node;
    else
        scene->keyframer = node;
    scene->keyframer_tail = node;
    if (parent) {
        node->parent = parent;
        node->brother = parent->child;
        parent->child = node;
    }
    return err_ok;
}

int scene_set_track(int32_t kind, int32_t id, Track* track) {
    Scene* scene = engine_state.scene;
    if (!scene || !scene->keyframer) return err_notloaded;
    TrackNode* node = find_track_node(scene->keyframer, id);
    if (!node) return err_internal;
    int slot = slot_for(node->type, kind);
    if (slot >= 0 && node->tracks) node->tracks[slot] = track;
    return err_ok;
}

int scene_alloc(Scene** out) {
    *out = static_cast<Scene*>(std::calloc(1, sizeof(Scene)));
    return *out ? err_ok : err_nomem;
}
