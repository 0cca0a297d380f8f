// Finding world nodes of the current scene.
#include <cstring>
#include "scene/engine.h"
#include "scene/engine_state.h"
#include "scene/errors.h"
#include "scene/world_records.h"

namespace {

template <typename Record>
RecordHeader header(const void* record) {
    const Record* r = static_cast<const Record*>(record);
    return {true, r->name, r->id};
}

// Null for an empty list as well as for a missing scene, so the searches below return
// err_notloaded in both cases.
WorldNode* world_list() { return engine_state.scene ? engine_state.scene->world : nullptr; }

// Tests node itself first, so a resumed search has to start at the successor. A mask may combine
// several type bits; a mask of 0 matches nothing.
WorldNode* next_of_type(WorldNode* node, int32_t mask) {
    while (node && !(node->type & static_cast<uint32_t>(mask))) node = node->next;
    return node;
}

}  // namespace

// The type must equal one code exactly, unlike the bit test of next_of_type. Otherwise, or without
// a record, valid is false and the searches by name and id pass over the node.
RecordHeader world_record_header(const WorldNode* node) {
    if (!node->record) return {false, nullptr, 0};
    switch (node->type) {
        case world_camera:
            return header<Camera>(node->record);
        case world_light:
            return header<Light>(node->record);
        case world_object:
            return header<Object>(node->record);
        case world_material:
            return header<Material>(node->record);
        case world_ambient:
            return header<Ambient>(node->record);
        default:
            return {false, nullptr, 0};
    }
}

// The first match in list order wins. Without a match node runs to null, so the caller gets err_ok
// with a null *out; on err_notloaded *out keeps its old value.
int scene_find_by_name(const char* name, WorldNode** out) {
    WorldNode* node = world_list();
    if (!node) return err_notloaded;
    for (; node; node = node->next) {
        RecordHeader h = world_record_header(node);
        if (h.valid && h.name && std::strcmp(h.name, name) == 0) break;
    }
    *out = node;
    return err_ok;
}

int scene_find_by_id(int32_t id, WorldNode** out) {
    WorldNode* node = world_list();
    if (!node) return err_notloaded;
    for (; node; node = node->next) {
        RecordHeader h = world_record_header(node);
        if (h.valid && h.id == id) break;
    }
    *out = node;
    return err_ok;
}

int scene_find_first(int32_t mask, WorldNode** out) {
    WorldNode* node = world_list();
    if (!node) return err_notloaded;
    *out = next_of_type(node, mask);
    return err_ok;
}

// A null *inout stays null, so calling again after the end does no harm.
int scene_find_next(int32_t mask, WorldNode** inout) {
    if (!world_list()) return err_notloaded;
    *inout = *inout ? next_of_type((*inout)->next, mask) : nullptr;
    return err_ok;
}
