// tools/scenetool/scene_view_setup.h: what the render and play commands share:
// the scene loaded for viewing, its view, and the options that choose a camera
// and a frame size.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "scene/scene.h"
#include "view/scene_view.h"

namespace scenetool {

constexpr int exit_view_usage = 2;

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

// The picture options render and play share: --palette, --lighting scene|none,
// --aa N, --transparent. -1 when `arg` is none of them; 0 when it is one, read
// into `options` (taking its value from `value`); otherwise the exit status of
// the usage error it printed.
int parse_view_option(const char* arg, const std::function<const char*()>& value,
                      SceneViewOptions* options, const char* command);

// "WxH", both from 1 to 8192.
bool parse_size(const char* text, int32_t* width, int32_t* height);

// A whole number, all of `text`.
bool parse_int(const char* text, int32_t* out);

// The name a camera goes by on screen and in messages.
std::string camera_label(const Camera* camera);

}  // namespace scenetool
