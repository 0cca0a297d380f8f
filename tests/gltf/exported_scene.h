// tests/gltf/exported_scene.h: a scene file loaded by the engine as scenetool
// loads it for glTF, and its export read back.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "scene/gltf/gltf.h"
#include "scene/scene.h"
#include "tests/gltf/gltf_reader.h"
#include "tests/scene/io/scene_files.h"
#include "tests/scene/io/scene_sources.h"

namespace gltf_test {

constexpr int32_t export_options = opt_hierarchy | opt_morph | opt_normals | opt_transform;

// The engine picks the format by the text after the first "." of the name, and
// real files have dots in their names and paths: they are read through a link
// of a plain name in the test's directory.
inline std::string plain_path(const scene_io_test::Source& s, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string path = (scene_io_test::temp_dir() / (name + ".3ds")).string();
    if (s.path.empty()) return scene_io_test::write_temp(name + ".3ds", s.make());
    std::error_code ec;
    fs::remove(path, ec);
    fs::create_symlink(fs::canonical(s.path), path);
    return path;
}

// Loads a scene as the current one; `code` is the engine's result.
struct LoadedScene {
    scene_io_test::OwnedScene scene;
    int code = -1;
    explicit LoadedScene(const std::string& path, int32_t options = export_options) {
        scene_init(options);
        code = scene_load(path.c_str(), scene.scene);
        scene_set_current(scene.scene);
    }
    ~LoadedScene() { scene_done(); }
};

// The current scene exported as .glb with `options`, read back.
inline File export_glb(const GltfOptions& options, int* code = nullptr) {
    GltfDocument doc{};
    int err = gltf_export(&options, nullptr, &doc);
    if (code) *code = err;
    if (err) return File{};
    std::vector<uint8_t> bytes(doc.data, doc.data + doc.size);
    gltf_free_document(&doc);
    return File::from_glb(bytes);
}

inline GltfOptions default_options() {
    GltfOptions o;
    gltf_default_options(&o);
    return o;
}

}  // namespace gltf_test
