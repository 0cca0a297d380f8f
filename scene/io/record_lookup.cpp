// Finds the world records a file refers to by name.
#include "scene/io/record_lookup.h"

#include <cstring>

#include "scene/world_records.h"

namespace io3ds {

void* find_record(Scene* scene, const char* name, uint32_t type) {
    for (WorldNode* node = scene->world; node; node = node->next) {
        if (node->type != type) continue;
        RecordHeader h = world_record_header(node);
        if (h.valid && h.name && std::strcmp(h.name, name) == 0) return node->record;
    }
    return nullptr;
}

}  // namespace io3ds
