// tools/scenetool/scene_view_setup.h: what the render and play commands share:
// the scene loaded for viewing, its view, and the options that choose a camera
// and a frame size.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "scene/scene.h"
#include "tools/scenetool/command_line.h"
#include "view/scene_view.h"

namespace scenetool {

// A scene loaded with the engine options a viewer needs (hierarchy, morph,
// transform) and its view; frees the scene when it goes.
class ViewedScene {
public:
    ViewedScene() = default;
    ~ViewedScene();
    ViewedScene(const ViewedScene&) = delete;
    ViewedScene& operator=(const ViewedScene&) = delete;

    // Loads `path` and sets its view up. False, with the engine's message on
    // standard error, when the file does not load. Texture maps that cannot be
    // read are named on standard error, once each.
    bool open(const std::string& path, const SceneViewOptions& options);

    SceneView& view() { return *view_; }
    const Scene* scene() const { return scene_; }

    // The camera `name` names: "auto" (or no name when the scene has no
    // camera) is the automatic camera (null); no name is otherwise the scene's
    // first camera. False when the scene has no such camera, after listing the
    // cameras it has on standard error.
    bool choose_camera(const std::string& name, Camera** out) const;

    // One line on standard error when `camera` (a scene's own) sees the whole
    // scene smaller than a pixel, naming the automatic camera instead.
    void warn_of_speck(Camera* camera);

private:
    std::string path_;
    Scene* scene_ = nullptr;
    std::unique_ptr<SceneView> view_;
};

// The value of --size, "WxH" with each side from 1 to `max_side` and at most
// max_pixels in all, into `options` when given; false after a usage error.
constexpr int64_t max_pixels = int64_t(16384) * 16384;
bool size_option(const CommandLine& line, int32_t max_side, SceneViewOptions* options);

// The picture options: --palette, --lighting scene|none, --aa N (1 to 8),
// --transparent, into `options` when given; false after a usage error.
bool picture_options(const CommandLine& line, SceneViewOptions* options);

// The name a camera goes by on screen and in messages.
std::string camera_label(const Camera* camera);

}  // namespace scenetool
