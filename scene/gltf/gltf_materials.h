// scene/gltf/gltf_materials.h: the scene's materials as glTF materials, with
// their texture maps as images.
#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scene/gltf/gltf.h"
#include "scene/gltf/gltf_buffer.h"
#include "scene/scene.h"

namespace gltf_detail {

// Writes each material once, on its first use, into the document's
// "materials", "textures", "samplers" and "images" (which must be arrays).
class MaterialWriter {
public:
    // `stem`: the side files' stem of a .gltf; `binary`: a .glb, whose images
    // go into `buffer`.
    MaterialWriter(const GltfOptions& options, const std::string& stem, bool binary,
                   BufferWriter& buffer, nlohmann::json& doc)
        : options_(options), stem_(stem), binary_(binary), buffer_(buffer), doc_(doc) {}

    // The material's index in the document; -1 for none.
    int index(const Material* m);

    // The extensions the materials written so far use.
    const std::set<std::string>& extensions_used() const { return extensions_used_; }

    // The images of a .gltf as side files: name and PNG bytes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>>& images() { return images_; }

private:
    const GltfOptions& options_;
    const std::string& stem_;
    bool binary_;
    BufferWriter& buffer_;
    nlohmann::json& doc_;
    std::map<const Material*, int> materials_;
    std::map<std::string, int> textures_;  // by map file name; -1 when unreadable
    std::vector<std::pair<std::string, std::vector<uint8_t>>> images_;
    std::set<std::string> extensions_used_;

    int texture_index(const MaterialMap& map);
    // A side file's name for the map, unique among them, ending in `extension`.
    std::string image_name(const std::string& map_name, const char* extension);
    nlohmann::json texture_info(int texture, const MaterialMap& map);
    nlohmann::json extras(const Material* m);
};

// A map's tiling, offset and angle as KHR_texture_transform's scale, offset and
// rotation (empty for a map that is not moved).
nlohmann::json texture_transform(const MaterialMap& map);

}  // namespace gltf_detail
