// Writes the scene's materials and their texture maps as glTF materials.
#include "scene/gltf/gltf_materials.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "scene/gltf/gltf_names.h"

namespace gltf_detail {

using json = nlohmann::json;

namespace {

// A loader's picture is PNG, or JPEG kept in its file's bytes: told apart by
// JPEG's signature.
bool is_jpeg(const uint8_t* data, size_t size) {
    // The size is tested first, so data shorter than the signature is not read past its end.
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

}  // namespace

std::string MaterialWriter::image_name(const std::string& map_name, const char* extension) {
    std::string leaf = map_name;
    // Either kind of slash ends a directory, and the leaf is cut at its first dot, not its last.
    // With the stem "show", "maps/wood.old.tga" becomes "show-wood.png", or "show-wood.jpg" for a
    // JPEG.
    size_t cut = leaf.find_last_of("/\\");
    if (cut != std::string::npos) leaf = leaf.substr(cut + 1);
    size_t dot = leaf.find('.');
    if (dot != std::string::npos) leaf = leaf.substr(0, dot);
    std::string clean;
    // The character is unsigned because isalnum is undefined for negative values. Each byte is
    // judged alone, so a character of several bytes outside ASCII can become several underscores.
    for (unsigned char c : leaf) clean += std::isalnum(c) || c == '-' || c == '_' ? char(c) : '_';
    // A leaf that starts with its dot, such as ".tga", leaves nothing to name the file by.
    if (clean.empty()) clean = "map";
    std::string name = stem_ + "-" + clean + extension;
    // The plain name is tried first, then the same with -2, -3 and so on. The search ends because
    // the list of names is finite.
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const auto& image : images_) taken = taken || image.first == name;
        if (!taken) return name;
        name = stem_ + "-" + clean + "-" + std::to_string(n) + extension;
    }
}

int MaterialWriter::texture_index(const MaterialMap& map) {
    if (!map.filename || !*map.filename || !options_.load_texture) return -1;
    // Failures are stored as -1 too, so a picture that cannot be loaded is asked for only once,
    // however many materials name it.
    auto found = textures_.find(map.filename);
    if (found != textures_.end()) return found->second;
    uint8_t* png = nullptr;
    size_t size = 0;
    int index = -1;
    // The loader reports success with 0 and hands over a buffer that this method must release with
    // free, so it has to come from malloc or its kin.
    if (options_.load_texture(options_.texture_context, map.filename, &png, &size) == 0 && png &&
        size) {
        const bool jpeg = is_jpeg(png, size);
        std::string name = image_name(map.filename, jpeg ? ".jpg" : ".png");
        // The bytes are copied because the loader's buffer is freed below. The entry is made for a
        // .glb as well, where it also keeps the names given to later images unique.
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
        // Each picture adds one image, one sampler and one texture, so a single number serves for
        // all three: the third picture is image 2, sampler 2 and texture 2. Adding to only one of
        // these arrays elsewhere would break this.
        const int last = int(doc_["images"].size()) - 1;
        doc_["textures"].push_back({{"source", last}, {"sampler", last}});
        index = last;
    }
    // This is reached on failure as well; freeing a null pointer does nothing.
    std::free(png);
    textures_[map.filename] = index;
    return index;
}

namespace {

// The finite test has to come first, since clamping a NaN would return the NaN.
float unit_clamp(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

json color_json(const Color& c) { return {unit_clamp(c.r), unit_clamp(c.g), unit_clamp(c.b)}; }

const char* shading_name(int32_t shading) {
    switch (shading) {
        case shading_flat:
            return "flat";
        case shading_gouraud:
            return "gouraud";
        case shading_phong:
            return "phong";
        case shading_metal:
            return "metal";
        default:
            return "none";
    }
}

// A finite number, else `fallback`; a tiling of 0 is a map whose file gave
// none, which repeats once.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
float tiling(float v) { return std::isfinite(v) && v != 0 ? v : 1.0f; }

}  // namespace

json texture_transform(const MaterialMap& map) {
    // glTF's v runs down where the file's runs up: the v offset and the angle
    // change sign. Readers scale, then rotate, then offset.
    json t = json::object();
    // Non-finite values fall back to the ones that leave the map unmoved: a scale of 1, an offset
    // of 0 and an angle of 0.
    const float su = tiling(map.u_scale), sv = tiling(map.v_scale);
    const float ou = finite_or(map.u_offset, 0), ov = -finite_or(map.v_offset, 0);
    // Degrees become radians with the sign turned, so 90 in the file is written as about -1.5708.
    const double angle = -double(finite_or(map.angle, 0)) * 3.14159265358979323846 / 180.0;
    // Only what differs from glTF's defaults is written, so an unmoved map gives an empty object.
    // A v offset of 0 is negated to -0, which still compares equal to 0 here.
    if (ou != 0 || ov != 0) t["offset"] = {ou, ov};
    if (angle != 0) t["rotation"] = float(angle);
    if (su != 1 || sv != 1) t["scale"] = {su, sv};
    return t;
}

json MaterialWriter::texture_info(int texture, const MaterialMap& map) {
    json info = {{"index", texture}};
    json transform = texture_transform(map);
    // The extension is recorded as used only when some map really needs it.
    if (!transform.empty()) {
        info["extensions"]["KHR_texture_transform"] = transform;
        extensions_used_.insert("KHR_texture_transform");
    }
    return info;
}

int MaterialWriter::index(const Material* m) {
    if (!m) return -1;
    // Materials are known by address, so two with equal values are still written as two entries.
    auto found = materials_.find(m);
    if (found != materials_.end()) return found->second;
    // A transparency of 0.25 gives an alpha of 0.75 and blending below; a non-finite one counts as
    // 0, which is opaque.
    const double alpha = 1.0 - double(unit_clamp(m->transparency));
    const float shininess = unit_clamp(m->shininess);
    // Shininess (0 to 1) is how tight the highlight is: the roughness is its
    // complement.
    json pbr = {{"metallicFactor", 0.0}, {"roughnessFactor", 1.0f - shininess}};
    // The texture is settled first because both the base colour and the glow depend on it. A map
    // that cannot be loaded gives -1, and the material then falls back to its diffuse colour.
    const int texture = texture_index(m->texture);
    json mat = json::object();
    if (texture >= 0) {
        // The texture takes the place of the diffuse colour, as the show draws it.
        pbr["baseColorFactor"] = {1.0, 1.0, 1.0, float(alpha)};
        pbr["baseColorTexture"] = texture_info(texture, m->texture);
    } else {
        pbr["baseColorFactor"] = {unit_clamp(m->diffuse.r), unit_clamp(m->diffuse.g),
                                  unit_clamp(m->diffuse.b), float(alpha)};
    }
    mat["pbrMetallicRoughness"] = pbr;
    if (m->name) mat["name"] = utf8_name(m->name);
    if (alpha < 1.0) mat["alphaMode"] = "BLEND";
    if (m->flags & material_twosided) mat["doubleSided"] = true;
    // Self-illumination shows the surface's own colour without light.
    const float glow = unit_clamp(m->self_illum);
    if (glow > 0) {
        // The glow scales whatever the base colour shows: the same texture if there is one,
        // otherwise the diffuse colour. A glow of 0.5 on a diffuse red of 0.8 emits 0.4.
        if (texture >= 0) {
            mat["emissiveFactor"] = {glow, glow, glow};
            mat["emissiveTexture"] = texture_info(texture, m->texture);
        } else {
            mat["emissiveFactor"] = {glow * unit_clamp(m->diffuse.r),
                                     glow * unit_clamp(m->diffuse.g),
                                     glow * unit_clamp(m->diffuse.b)};
        }
    }
    // The highlight's colour, and its strength as the specular factor.
    mat["extensions"]["KHR_materials_specular"] = {
        {"specularFactor", unit_clamp(m->shin_strength)},
        {"specularColorFactor", color_json(m->specular)}};
    extensions_used_.insert("KHR_materials_specular");
    mat["extras"] = extras(m);
    doc_["materials"].push_back(mat);
    const int index = int(doc_["materials"].size()) - 1;
    // The index is remembered only after the material is in the array, so it refers to a finished
    // entry.
    materials_[m] = index;
    return index;
}

// What glTF's materials have no place for, under the names of the modeller.
json MaterialWriter::extras(const Material* m) {
    json x = {{"ambient", color_json(m->ambient)},
              {"shading", shading_name(m->shading)},
              {"shininess", unit_clamp(m->shininess)},
              {"shininessStrength", unit_clamp(m->shin_strength)},
              {"transparencyFalloff", unit_clamp(m->trans_falloff)},
              {"reflectionBlur", unit_clamp(m->refblur)}};
    // Flags are written only when set, so a missing entry means false.
    if (m->flags & material_soften) x["soften"] = true;
    if (m->flags & material_wireframe) x["wireframe"] = true;
    if (m->flags & material_transparency_add) x["additiveTransparency"] = true;
    // Bump and reflection maps are kept by name alone; their pictures are not loaded or added to
    // the images.
    if (m->bump.filename && *m->bump.filename) x["bumpMap"] = utf8_name(m->bump.filename);
    if (m->reflection.filename && *m->reflection.filename)
        x["reflectionMap"] = utf8_name(m->reflection.filename);
    return x;
}

}  // namespace gltf_detail
