// scene/io/record_lookup.h: finding the world records a file refers to by name.
#pragma once
#include <cstdint>

#include "scene/records.h"

namespace io3ds {

// The first record of the current scene's world list whose type is `type` and
// whose name equals `name` (byte for byte); null when there is none. Real files
// name materials like their meshes, so a lookup that took any kind would bind a
// mesh's keyframer node or a face group to the wrong record.
void* find_record(Scene* scene, const char* name, uint32_t type);

}  // namespace io3ds
