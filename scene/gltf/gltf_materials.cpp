// Writes the scene's materials and their texture maps as glTF materials.
#include "scene/gltf/gltf_materials.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "scene/gltf/gltf_names.h"

namespace gltf_detail {

using json = nlohmann::json;

namespace {

// A loader's picture is PNG, or JPEG kept in its file's bytes: told apart by
// JPEG's signature.
bool is_jpeg(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

}  // namespace

std::string MaterialWriter::image_name(const std::string& map_name, const char* extension) {
    std::string leaf = map_name;
    size_t cut = leaf.find_last_of("/\\");
    if (cut != std::string::npos) leaf = leaf.substr(cut + 1);
    size_t dot = leaf.find('.');
    if (dot != std::string::npos) leaf = leaf.substr(0, dot);
    std::string clean;
    for (unsigned char c : leaf) clean += std::isalnum(c) || c == '-' || c == '_' ? char(c) : '_';
    if (clean.empty()) clean = "map";
    std::string name = stem_ + "-" + clean + extension;
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const auto& image : images_) taken = taken || image.first == name;
        if (!taken) return name;
        name = stem_ + "-" + clean + "-" + std::to_string(n) + extension;
    }
}

int MaterialWriter::texture_index(const MaterialMap& map) {
    if (!map.filename || !*map.filename || !options_.load_texture) return -1;
    auto found = textures_.find(map.filename);
    if (found != textures_.end()) return found->second;
    uint8_t* png = nullptr;
    size_t size = 0;
    int index = -1;
    if (options_.load_texture(options_.texture_context, map.filename, &png, &size) == 0 && png &&
        size) {
        const bool jpeg = is_jpeg(png, size);
        std::string name = image_name(map.filename, jpeg ? ".jpg" : ".png");
        images_.emplace_back(name, std::vector<uint8_t>(png, png + size));
        json image = {{"name", utf8_name(map.filename)}};
        if (binary_) {
            image["bufferView"] = buffer_.view(png, size, 0);
            image["mimeType"] = jpeg ? "image/jpeg" : "image/png";
        } else {
            image["uri"] = uri_escape(name);
        }
        doc_["images"].push_back(image);
        const int wrap = (map.flags & map_mirror) ? gl_mirrored_repeat : gl_repeat;
        doc_["samplers"].push_back({{"wrapS", wrap}, {"wrapT", wrap}});
        const int last = int(doc_["images"].size()) - 1;
        doc_["textures"].push_back({{"source", last}, {"sampler", last}});
        index = last;
    }
    std::free(png);
    textures_[map.filename] = index;
    return index;
}

int MaterialWriter::index(const Material* m) {
    if (!m) return -1;
    auto found = materials_.find(m);
    if (found != materials_.end()) return found->second;
    const double alpha = std::clamp(1.0 - double(m->transparency), 0.0, 1.0);
    json pbr = {{"metallicFactor", 0.0}, {"roughnessFactor", 1.0}};
    const int texture = texture_index(m->texture);
    if (texture >= 0) {
        // The texture takes the place of the diffuse colour, as the show draws it.
        pbr["baseColorFactor"] = {1.0, 1.0, 1.0, float(alpha)};
        pbr["baseColorTexture"] = {{"index", texture}};
    } else {
        pbr["baseColorFactor"] = {std::clamp(m->diffuse.r, 0.0f, 1.0f),
                                  std::clamp(m->diffuse.g, 0.0f, 1.0f),
                                  std::clamp(m->diffuse.b, 0.0f, 1.0f), float(alpha)};
    }
    json mat = {{"pbrMetallicRoughness", pbr}};
    if (m->name) mat["name"] = utf8_name(m->name);
    if (alpha < 1.0) mat["alphaMode"] = "BLEND";
    if (m->flags & material_twosided) mat["doubleSided"] = true;
    doc_["materials"].push_back(mat);
    const int index = int(doc_["materials"].size()) - 1;
    materials_[m] = index;
    return index;
}

}  // namespace gltf_detail
