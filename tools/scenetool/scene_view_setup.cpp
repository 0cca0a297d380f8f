// Loading a scene for viewing, choosing its camera, and the options render and
// play share.
#include "tools/scenetool/scene_view_setup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "tools/scenetool/commands.h"
#include "tools/scenetool/numbers.h"
#include "tools/scenetool/scene_file.h"

namespace scenetool {

namespace {

// The engine options of a viewer: the hierarchy carries parents' motion down,
// morphs show, and every update transforms the vertices into the camera's
// space.
constexpr int32_t view_options = opt_hierarchy | opt_morph | opt_transform;

}  // namespace

// Tears down in the reverse order of open(): the view goes first, while the scene it was set up on
// still exists. If open() never got a scene, only the empty view pointer is reset.
ViewedScene::~ViewedScene() {
    view_.reset();
    if (scene_) {
        // The engine's current camera is cleared before the world is freed, because it may be one
        // of the scene's own. The Scene block itself goes after both free calls, since they still
        // need it.
        scene_set_camera(nullptr);
        scene_free_motion(scene_);
        scene_free_world(scene_);
        std::free(scene_);
        scene_done();
    }
}

// view() and the camera methods dereference the view, so they may be used only after this has
// returned true. After a failed load the view stays null, and the destructor still frees the
// allocated scene.
bool ViewedScene::open(const std::string& path, const SceneViewOptions& options) {
    path_ = path;
    scene_init(with_compat(view_options));
    scene_alloc(&scene_);
    // An empty string means success. A failed allocation is turned into the out-of-memory text
    // without trying the file, so both failures share one message path.
    const std::string why = scene_ ? load_scene(path, scene_) : scene_error_text(err_nomem);
    if (!why.empty()) {
        std::fprintf(stderr, "scenetool: cannot load %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    scene_set_current(scene_);
    // The caller's options are const, so a copy takes the texture directory, replacing any value
    // given there. A path "maps/a.3ds" gives "maps", and a bare "a.3ds" gives ".".
    SceneViewOptions with_maps = options;
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    with_maps.texture_directory = dir.empty() ? "." : dir.string();
    view_ = std::make_unique<SceneView>(with_maps);
    // Problems found by the view are only reported; they don't make open() fail.
    for (const std::string& problem : view_->problems())
        std::fprintf(stderr, "scenetool: %s: %s\n", path.c_str(), problem.c_str());
    return true;
}

void ViewedScene::warn_of_speck(Camera* camera) {
    if (!camera) return;
    // A size of exactly 0 gives no warning, nor does 1 or more: 0.4 warns, 1.0 doesn't.
    const float size = view_->apparent_size(camera);
    if (size > 0 && size < 1)
        std::fprintf(stderr,
                     "scenetool: %s: camera %s sees the whole scene smaller than a pixel; "
                     "--camera auto frames it\n",
                     path_.c_str(), camera_label(camera).c_str());
}

// The two switches are overwritten even when absent, which turns them off, while lighting and
// antialiasing keep the incoming value unless given. A failure can leave the earlier options
// already changed.
bool picture_options(const CommandLine& line, SceneViewOptions* options) {
    options->palette = line.has("palette");
    options->transparent = line.has("transparent");
    if (const char* mode = line.value("lighting")) {
        if (std::strcmp(mode, "scene") == 0)
            options->lighting = ViewLighting::scene;
        else if (std::strcmp(mode, "none") == 0)
            options->lighting = ViewLighting::none;
        else
            return line.usage("--lighting takes scene or none, not", mode) == 0;
    }
    // Starts from the present setting so that a missing --aa changes nothing. The 1 to 8 limit
    // makes the narrowing below lossless.
    int64_t samples = options->antialias;
    if (!line.whole("aa", 1, 8, &samples)) return false;
    options->antialias = int32_t(samples);
    return true;
}

// "auto" is tested before any lookup, so a scene camera with that very name can't be picked by it.
// A null result with true is the automatic camera; on false, *out is left as it was.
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
    // camera_label() never gives an empty text for a named or unnamed camera, so an empty list
    // here means that the scene has no cameras.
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

bool size_option(const CommandLine& line, int32_t max_side, SceneViewOptions* options) {
    const char* text = line.value("size");
    if (!text) return true;
    const std::string_view all = text;
    const size_t x = all.find('x');
    int64_t w = 0, h = 0;
    // The sides are checked against max_side before they are multiplied. As that limit is a 32-bit
    // number, the product stays below 2^62 and can't overflow. "640x480" splits at the first x
    // into 640 and 480.
    if (x != std::string_view::npos && parse_whole(all.substr(0, x), &w) &&
        parse_whole(all.substr(x + 1), &h) && w >= 1 && h >= 1 && w <= max_side && h <= max_side &&
        w * h <= max_pixels) {
        // Both sides are stored only once every check has passed, so a rejected value never leaves
        // half a size behind.
        options->width = int32_t(w);
        options->height = int32_t(h);
        return true;
    }
    line.usage("--size takes WxH, each side from 1 to " + std::to_string(max_side) + " and " +
                   std::to_string(max_pixels) + " pixels at most, not",
               text);
    return false;
}

std::string camera_label(const Camera* camera) {
    if (!camera) return "auto";
    return camera->name && *camera->name ? camera->name : "(unnamed)";
}

}  // namespace scenetool
