// scene/world_records.h: the name and id that every world record carries,
// whatever its type.
#pragma once
#include "scene/records.h"

struct RecordHeader {
    bool valid;        // false for an unknown type or a missing record
    const char* name;  // may be null
    int32_t id;
};

RecordHeader world_record_header(const WorldNode* node);

// The node's Object, or null when the node is not an object node.
inline Object* world_object_of(const WorldNode* node) {
    return node && node->type == world_object ? static_cast<Object*>(node->record) : nullptr;
}
