// Fuzz target of the glTF export: 3DS or native bytes loaded as a whole scene,
// exported as glb in memory (and the .gltf form with its side files), then read
// back: the container holds together, the JSON parses, every number in it is
// finite and no value is null (a NaN or infinity would be written as null), and
// every float an accessor names in the buffer is finite.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/scene/scene_checks.h"
#include "scene/gltf/gltf.h"
#include "scene/scene.h"

namespace {

using fuzz_scene::require;
using json = nlohmann::json;

// Exports of more samples than this are left to their own limits: the target
// checks numbers, not how long a scene of a billion frames takes.
constexpr float max_frames = 2000;

uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Names the place of a value that is not a finite number before failing, for
// whoever reads the report.
void require_finite(const json& value, const std::string& where = "") {
    bool finite = true;
    switch (value.type()) {
        case json::value_t::null:
            finite = false;
            break;
        case json::value_t::number_float:
            finite = std::isfinite(value.get<double>());
            break;
        case json::value_t::array:
            for (size_t i = 0; i < value.size(); ++i)
                require_finite(value[i], where + "/" + std::to_string(i));
            break;
        case json::value_t::object:
            for (const auto& [key, item] : value.items()) require_finite(item, where + "/" + key);
            break;
        default:
            break;
    }
    if (!finite) std::fprintf(stderr, "not a finite number at %s\n", where.c_str());
    require(finite);
}

size_t components(const std::string& type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    if (type == "MAT4") return 16;
    require(false);
    return 0;
}

// The floats every FLOAT accessor reads from the binary chunk.
void require_finite_accessors(const json& doc, const uint8_t* bin, size_t bin_size) {
    if (!doc.contains("accessors")) return;
    for (const json& a : doc["accessors"]) {
        if (a["componentType"].get<int>() != 5126 || !a.contains("bufferView")) continue;
        const json& view = doc["bufferViews"][a["bufferView"].get<size_t>()];
        const size_t n = components(a["type"].get<std::string>());
        const size_t stride = view.value("byteStride", size_t(4 * n));
        const size_t start = view.value("byteOffset", size_t(0)) + a.value("byteOffset", size_t(0));
        const size_t count = a["count"].get<size_t>();
        for (size_t i = 0; i < count; ++i)
            for (size_t c = 0; c < n; ++c) {
                const size_t at = start + i * stride + 4 * c;
                require(at + 4 <= bin_size);
                float f;
                std::memcpy(&f, bin + at, 4);
                if (!std::isfinite(f))
                    std::fprintf(stderr, "not a finite float in the buffer of accessor %s\n",
                                 a.value("name", std::string("(unnamed)")).c_str());
                require(std::isfinite(f));
            }
    }
}

void check_glb(const GltfDocument& doc) {
    require(doc.size >= 20 && doc.size % 4 == 0 && doc.num_side_files == 0);
    const uint8_t* p = doc.data;
    require(u32(p) == 0x46546C67 && u32(p + 4) == 2 && u32(p + 8) == doc.size);
    const size_t json_size = u32(p + 12);
    require(u32(p + 16) == 0x4E4F534A && 20 + json_size <= doc.size);
    const json parsed = json::parse(p + 20, p + 20 + json_size);
    require_finite(parsed);
    const uint8_t* bin = nullptr;
    size_t bin_size = 0;
    const size_t rest = 20 + json_size;
    if (rest < doc.size) {
        require(rest + 8 <= doc.size && u32(p + rest + 4) == 0x004E4942);
        bin_size = u32(p + rest);
        require(rest + 8 + bin_size == doc.size);
        bin = p + rest + 8;
    }
    require_finite_accessors(parsed, bin, bin_size);
}

void check_gltf(const GltfDocument& doc) {
    const json parsed = json::parse(doc.data, doc.data + doc.size);
    require_finite(parsed);
    for (int32_t i = 0; i < doc.num_side_files; ++i) {
        const GltfSideFile& f = doc.side_files[i];
        require(f.name && std::strchr(f.name, '/') == nullptr);
        if (std::strcmp(f.name + std::strlen(f.name) - 4, ".bin") == 0)
            require_finite_accessors(parsed, f.data, f.size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* extension = fuzz_scene::scene_extension(data, size);
    static fuzz_scene::InputFile input_3ds("fuzz_gltf_export");
    static fuzz_scene::InputFile input_vrn("fuzz_gltf_export", ".vrn");
    const char* name = (extension[1] == 'v' ? input_vrn : input_3ds).write(data, size);
    scene_init(opt_hierarchy | opt_normals | opt_morph | opt_transform);
    Scene* scene;
    if (scene_alloc(&scene) != 0) return 0;
    if (scene_load(name, scene) == 0) {
        scene_set_current(scene);
        GltfOptions options;
        gltf_default_options(&options);
        float first = 0, last = 0;
        if (scene_get_frames(&first, &last) == 0 && last - first > max_frames) {
            options.frames_given = 1;
            options.first_frame = first;
            options.last_frame = first + max_frames;
        }
        GltfDocument doc{};
        if (gltf_export(&options, nullptr, &doc) == 0) check_glb(doc);
        gltf_free_document(&doc);
        options.animation = 0;
        if (gltf_export(&options, "scene", &doc) == 0) check_gltf(doc);
        gltf_free_document(&doc);
    }
    scene_free_motion(scene);
    scene_free_world(scene);
    std::free(scene);
    scene_done();
    return 0;
}
