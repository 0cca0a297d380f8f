// scene/gltf/gltf_meshes.h: an object's geometry as a glTF mesh.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "scene/gltf/gltf_buffer.h"
#include "scene/gltf/gltf_materials.h"
#include "scene/scene.h"

namespace gltf_detail {

// Appends the object's mesh to `meshes`: positions, normals and mapping in
// glTF's axes, one primitive per material in the order the faces first use
// them, and a morph target for each world id in `targets` (the offsets to that
// object's vertices). Its index, or -1 for an object with no usable face.
int write_mesh(const Object* object, const std::vector<int32_t>& targets, BufferWriter& buffer,
               MaterialWriter& materials, nlohmann::json& meshes);

}  // namespace gltf_detail
