// scene/gltf/gltf_detail.h: the container steps shared by the export and the
// file writer.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scene/gltf/gltf.h"

namespace gltf_detail {

// A .glb file: the JSON chunk and, when there is one, the binary chunk.
std::vector<uint8_t> glb(const std::string& json, const std::vector<uint8_t>& bin);

// Copies the files into malloc'd memory owned by `out`; throws std::bad_alloc.
void fill_document(const std::vector<uint8_t>& main,
                   const std::vector<std::pair<std::string, std::vector<uint8_t>>>& side,
                   GltfDocument* out);

}  // namespace gltf_detail
