// Loading a scene for viewing, choosing its camera, and the options render and
// play share.
#include "tools/scenetool/scene_view_setup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tools/scenetool/commands.h"
#include "tools/scenetool/scene_file.h"

namespace scenetool {

namespace {

// The engine options of a viewer: the hierarchy carries parents' motion down,
// morphs show, and every update transforms the vertices into the camera's
// space.
constexpr int32_t view_options = opt_hierarchy | opt_morph | opt_transform;

constexpr int32_t max_side = 8192;

}  // namespace

ViewedScene::~ViewedScene() {
    view_.reset();
    if (scene_) {
        scene_set_camera(nullptr);
        scene_free_motion(scene_);
        scene_free_world(scene_);
        std::free(scene_);
        scene_done();
    }
}

bool ViewedScene::open(const std::string& path, const SceneViewOptions& options) {
    path_ = path;
    scene_init(with_compat(view_options));
    scene_alloc(&scene_);
    const std::string why = scene_ ? load_scene(path, scene_) : scene_error_text(err_nomem);
    if (!why.empty()) {
        std::fprintf(stderr, "scenetool: cannot load %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    scene_set_current(scene_);
    SceneViewOptions with_maps = options;
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    with_maps.texture_directory = dir.empty() ? "." : dir.string();
    view_ = std::make_unique<SceneView>(with_maps);
    for (const std::string& problem : view_->problems())
        std::fprintf(stderr, "scenetool: %s: %s\n", path.c_str(), problem.c_str());
    return true;
}

void ViewedScene::warn_of_speck(Camera* camera) {
    if (!camera) return;
    const float size = view_->apparent_size(camera);
    if (size > 0 && size < 1)
        std::fprintf(stderr,
                     "scenetool: %s: camera %s sees the whole scene smaller than a pixel; "
                     "--camera auto frames it\n",
                     path_.c_str(), camera_label(camera).c_str());
}

int parse_view_option(const char* arg, const std::function<const char*()>& value,
                      SceneViewOptions* options, const char* command) {
    if (std::strcmp(arg, "--palette") == 0) {
        options->palette = true;
    } else if (std::strcmp(arg, "--transparent") == 0) {
        options->transparent = true;
    } else if (std::strcmp(arg, "--lighting") == 0) {
        const char* v = value();
        if (v && std::strcmp(v, "scene") == 0)
            options->lighting = ViewLighting::scene;
        else if (v && std::strcmp(v, "none") == 0)
            options->lighting = ViewLighting::none;
        else
            return usage_error(command, "--lighting takes scene or none, not", v ? v : "");
    } else if (std::strcmp(arg, "--aa") == 0) {
        const char* v = value();
        int32_t n = 0;
        if (!v || !parse_int(v, &n) || n < 1 || n > 8)
            return usage_error(command, "--aa takes a whole number from 1 to 8, not", v ? v : "");
        options->antialias = n;
    } else {
        return -1;
    }
    return 0;
}

bool ViewedScene::choose_camera(const std::string& name, Camera** out) const {
    const auto& cameras = view_->cameras();
    if (name == "auto" || (name.empty() && cameras.empty())) {
        *out = nullptr;
        return true;
    }
    if (name.empty()) {
        *out = cameras.front();
        return true;
    }
    if (Camera* camera = view_->find_camera(name)) {
        *out = camera;
        return true;
    }
    std::string list;
    for (const Camera* camera : cameras) list += (list.empty() ? "" : ", ") + camera_label(camera);
    if (list.empty())
        std::fprintf(stderr, "scenetool: %s has no camera '%s' and no cameras at all (use auto)\n",
                     path_.c_str(), name.c_str());
    else
        std::fprintf(stderr, "scenetool: %s has no camera '%s'; its cameras: %s (or auto)\n",
                     path_.c_str(), name.c_str(), list.c_str());
    return false;
}

bool parse_int(const char* text, int32_t* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || errno || v < INT32_MIN || v > INT32_MAX) return false;
    *out = int32_t(v);
    return true;
}

bool parse_size(const char* text, int32_t* width, int32_t* height) {
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    const std::string w(text, x);
    return parse_int(w.c_str(), width) && parse_int(x + 1, height) && *width >= 1 && *height >= 1 &&
           *width <= max_side && *height <= max_side;
}

std::string camera_label(const Camera* camera) {
    if (!camera) return "auto";
    return camera->name && *camera->name ? camera->name : "(unnamed)";
}

}  // namespace scenetool
