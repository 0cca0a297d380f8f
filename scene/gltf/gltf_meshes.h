// scene/gltf/gltf_meshes.h: an object's geometry as a glTF mesh.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "scene/gltf/gltf_buffer.h"
#include "scene/gltf/gltf_finite.h"
#include "scene/gltf/gltf_materials.h"
#include "scene/scene.h"

namespace gltf_detail {

// Appends the object's mesh to `meshes`: positions and mapping in glTF's axes,
// normals by the object's smoothing groups when the scene has normals (a vertex
// whose faces are smoothed apart is written once per normal; faces of group 0
// are flat; an object without groups keeps the engine's averaged normals), one
// primitive per material in the order the faces first use them, and a morph
// target for each world id in `targets` (the offsets to that object's
// vertices). Vertices with a non-finite coordinate are left out with their
// faces, non-finite mapping coordinates and offsets become 0, all counted in
// `repairs`. The mesh's index, or -1 for an object with no usable face. Throws
// std::bad_alloc when out of memory.
int write_mesh(const Object* object, const std::vector<int32_t>& targets, BufferWriter& buffer,
               MaterialWriter& materials, nlohmann::json& meshes, Repairs* repairs);

// A digest of the object's geometry (vertices, mapping, normals, faces,
// materials, smoothing), equal for objects of the same geometry.
uint64_t geometry_digest(const Object* object);

// Whether two objects have the same geometry, as write_mesh writes it: the
// copies the engine makes of a mesh that several keyframer nodes use under
// instance names, with the same pivot.
bool same_geometry(const Object* a, const Object* b);

}  // namespace gltf_detail
