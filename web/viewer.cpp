// The scene page's program: the engine, the viewer and the glTF export, driven
// by web/viewer.js through the functions below.
//
// The visitor's files lie in the page's memory file system; the page names the
// scene file. One scene is open at a time. The viewer and the export want the
// engine set up differently (the viewer transforms into the camera's space, the
// export wants the load's normals), so the export loads the file afresh and the
// viewer's scene is loaded again after it, as scenetool render and convert each
// load it their own way.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scene/errors.h"
#include "scene/gltf/gltf.h"
#include "scene/gltf/texture_files.h"
#include "scene/scene.h"
#include "tools/scenetool/scene_file.h"
#include "tools/scenetool/scene_info.h"
#include "view/scene_view.h"

namespace {

// The engine set up as scenetool render and play set it up, and as convert sets
// it up for glTF; both read other programs' files as those programs do.
constexpr int32_t view_options = opt_hierarchy | opt_morph | opt_transform | opt_compat;
constexpr int32_t gltf_options = opt_hierarchy | opt_morph | opt_normals | opt_compat;

std::string scene_path;
Scene* scene = nullptr;
std::unique_ptr<SceneView> view;
std::vector<uint8_t> rgba;
std::vector<uint8_t> glb;
// The view's settings, to make it again after an export.
struct Setup {
    int32_t width = 0, height = 0, palette = 0, unlit = 0, antialias = 1;
} last_setup;
// What the last call returns as text; valid until the next call.
std::string text;

void close_scene() {
    view.reset();
    if (!scene) return;
    scene_set_camera(nullptr);
    scene_free_motion(scene);
    scene_free_world(scene);
    std::free(scene);
    scene = nullptr;
    scene_done();
}

// Loads scene_path with `options`; "" or the engine's message.
std::string open_scene(int32_t options) {
    close_scene();
    scene_init(options);
    scene_alloc(&scene);
    if (!scene) {
        scene_done();
        return scene_error_text(err_nomem);
    }
    std::string why = scenetool::load_scene(scene_path, scene);
    if (!why.empty()) {
        close_scene();
        return why;
    }
    scene_set_current(scene);
    return "";
}

std::string folder_of(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? "." : dir;
}

}  // namespace

extern "C" {

// Loads the scene file at `path` for viewing; "" or why it does not load. The
// view is made by viewer_setup, once the maps are at hand.
EMSCRIPTEN_KEEPALIVE const char* viewer_load(const char* path) {
    scene_path = path;
    text = open_scene(view_options);
    return text.c_str();
}

// The texture map files the scene's materials name, one a line.
EMSCRIPTEN_KEEPALIVE const char* viewer_maps() {
    text.clear();
    if (!scene) return text.c_str();
    for (const WorldNode* node = scene->world; node; node = node->next) {
        if (node->type != world_material || !node->record) continue;
        const auto* m = static_cast<const Material*>(node->record);
        if (m->texture.filename && *m->texture.filename)
            text += std::string(m->texture.filename) + "\n";
    }
    return text.c_str();
}

// Makes the view of the loaded scene at `width` x `height`, with scenetool
// render's picture options: `palette` the 256-colour look, `unlit` its
// --lighting none, `antialias` its --aa. The maps that could not be read, one a
// line.
EMSCRIPTEN_KEEPALIVE const char* viewer_setup(int32_t width, int32_t height, int32_t palette,
                                              int32_t unlit, int32_t antialias) {
    text.clear();
    view.reset();
    if (!scene) return text.c_str();
    last_setup = {width, height, palette, unlit, antialias};
    SceneViewOptions options;
    options.width = width;
    options.height = height;
    options.texture_directory = folder_of(scene_path);
    options.palette = palette != 0;
    options.lighting = unlit ? ViewLighting::none : ViewLighting::scene;
    options.antialias = antialias;
    // The page's WebAssembly has one thread.
    options.threads = 1;
    view = std::make_unique<SceneView>(options);
    rgba.assign(size_t(width) * height * 4, 255);
    for (const std::string& problem : view->problems()) text += problem + "\n";
    return text.c_str();
}

// What scenetool info prints for the scene.
EMSCRIPTEN_KEEPALIVE const char* viewer_info() {
    text.clear();
    if (!scene) return text.c_str();
    char* buffer = nullptr;
    size_t size = 0;
    if (std::FILE* out = open_memstream(&buffer, &size)) {
        const std::string name = std::filesystem::path(scene_path).filename().string();
        scenetool::print_info(out, name.c_str(), scene);
        std::fclose(out);
        text.assign(buffer, size);
    }
    std::free(buffer);
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int32_t viewer_camera_count() {
    return view ? int32_t(view->cameras().size()) : 0;
}

EMSCRIPTEN_KEEPALIVE const char* viewer_camera_name(int32_t i) {
    const Camera* camera = view->cameras().at(size_t(i));
    text = camera->name ? camera->name : "";
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE double viewer_first_frame() { return view ? view->first_frame() : 0; }
EMSCRIPTEN_KEEPALIVE double viewer_last_frame() { return view ? view->last_frame() : 0; }

// Draws `frame` through camera number `camera` (-1: the automatic one) and
// returns the picture, width x height RGBA.
EMSCRIPTEN_KEEPALIVE const uint8_t* viewer_draw(double frame, int32_t camera) {
    if (!view) return nullptr;
    Camera* through = camera >= 0 && size_t(camera) < view->cameras().size()
                          ? view->cameras()[size_t(camera)]
                          : nullptr;
    view->draw(float(frame), through);
    if (view->true_colour()) return view->rgba().data();
    const auto& palette = view->palette();
    const auto& pixels = view->pixels();
    for (size_t i = 0; i < pixels.size(); ++i)
        std::memcpy(&rgba[i * 4], &palette[pixels[i] * 3u], 3);
    return rgba.data();
}

// Exports the scene as scenetool convert writes a .glb: "" with the bytes in
// viewer_glb_data, or why not. The view is made again after it at its size.
EMSCRIPTEN_KEEPALIVE const char* viewer_export_glb() {
    glb.clear();
    const Setup setup = last_setup;
    const bool had_view = view != nullptr;
    std::string why = open_scene(gltf_options);
    if (why.empty()) {
        GltfOptions options;
        gltf_default_options(&options);
        const std::string dir = std::filesystem::path(scene_path).parent_path().string();
        GltfTextureFiles files{dir.c_str()};
        gltf_use_texture_files(&options, &files);
        GltfDocument document{};
        const int err = gltf_export(&options, nullptr, &document);
        if (err == err_ok)
            glb.assign(document.data, document.data + document.size);
        else
            why = scene_error_text(err);
        gltf_free_document(&document);
    }
    const std::string reopened = open_scene(view_options);
    if (reopened.empty() && had_view)
        viewer_setup(setup.width, setup.height, setup.palette, setup.unlit, setup.antialias);
    text = why.empty() ? reopened : why;
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* viewer_glb_data() { return glb.data(); }
EMSCRIPTEN_KEEPALIVE int32_t viewer_glb_size() { return int32_t(glb.size()); }

EMSCRIPTEN_KEEPALIVE void viewer_close() {
    close_scene();
    glb.clear();
    glb.shrink_to_fit();
}

}  // extern "C"
