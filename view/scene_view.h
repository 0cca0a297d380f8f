// view/scene_view.h: any scene of the engine drawn as a viewer draws it.
//
// The show draws its one scene its own way (render/draw_list.h). A SceneView
// draws whatever scene is loaded: through one of the scene's cameras or an
// automatic one, at any frame size, with a depth test per pixel
// (view/view_raster.h), the materials' texture maps where their files can be
// read and every other material shaded by the scene's lights (or a head light).
// Textures and shading ramps share one 256-colour palette per scene, made by a
// colour quantiser when the view is set up.
//
// The engine must run with opt_transform (opt_hierarchy and opt_morph as the
// scene needs): drawing a frame evaluates the current scene with scene_update
// and reads the vertices it transformed into the camera's space.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "scene/records.h"
#include "scene/smoothing.h"
#include "view/colour_raster.h"
#include "view/tile_pool.h"
#include "view/view_raster.h"

enum class ViewLighting {
    scene,  // the scene's lights and materials
    none,   // every surface in its material's colour or its texture, unshaded
};

struct SceneViewOptions {
    int32_t width = 320;
    int32_t height = 200;
    // The picture's pixels are square; otherwise the frame fills a 4:3 screen,
    // as the show's 320 x 200 does.
    bool square_pixels = false;
    // Where the materials' map files are looked for (the scene's folder).
    std::string texture_directory = ".";
    // The 256-colour look of one quantised palette with shading ramps; otherwise
    // true colour (rgba()).
    bool palette = false;
    ViewLighting lighting = ViewLighting::scene;
    // True colour: each pixel the mean of aa x aa samples (1 to 8).
    int32_t antialias = 1;
    // True colour: the background's alpha is 0 instead of 255.
    bool transparent = false;
    // Threads that draw the tiles, 0 for every core the process may use.
    int32_t threads = 0;
};

class SceneView {
public:
    // Sets the view up for the current scene: its cameras, textures, palette.
    // Maps that cannot be read are listed in problems().
    explicit SceneView(const SceneViewOptions& options);

    // One line per texture map that could not be read: its material is shaded.
    const std::vector<std::string>& problems() const { return problems_; }

    // The scene's cameras, in the order of its world list.
    const std::vector<Camera*>& cameras() const { return cameras_; }
    Camera* find_camera(const std::string& name) const;

    // The frames a player loops over, both shown: the keyframer's range, or 0 to
    // 0 for a scene without one.
    float first_frame() const { return first_frame_; }
    float last_frame() const { return last_frame_; }
    bool animated() const { return animated_; }

    // Evaluates the scene at `frame` and draws it through `camera`, or through
    // the automatic camera when it is null.
    void draw(float frame, Camera* camera);

    // The automatic camera as the last draw without a camera placed it: it
    // frames the scene's box at the first frame and turns about its vertical.
    const Camera& automatic_camera() const { return auto_camera_; }

    // Where a camera-space point lands in the frame, in pixels; false behind
    // the camera.
    bool project(const Vector& camera_space, float* x, float* y) const;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool true_colour() const { return !palette_mode_; }
    // True colour: width() x height() pixels of the last draw as R, G, B, A bytes,
    // row-major.
    const std::vector<uint8_t>& rgba() const { return rgba_; }
    // How many pixels across the scene's bounding sphere spans through `camera`
    // (null: the automatic one) at the first frame; 0 when the scene is behind
    // it or empty.
    float apparent_size(Camera* camera);
    // Palette mode: width() x height() palette indices, row-major, of the last draw.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // 256 colours as 8-bit red, green, blue.
    const std::array<uint8_t, 768>& palette() const { return palette_; }
    // Entries of the palette kept for the background and for text over the
    // picture.
    uint8_t background_index() const { return background_; }
    uint8_t text_index() const { return text_; }
    uint8_t shadow_index() const { return shadow_; }

    static constexpr int32_t ramp_levels = 32;

private:
    struct MaterialLook {
        const Material* material = nullptr;
        int32_t texture = -1;  // index into textures_, -1 for none
        std::array<uint8_t, ramp_levels> ramp{};
        bool flat = false;
    };
    struct TextureImage {
        int32_t width = 0, height = 0;
        ColourTexture colour{};       // over rgba, true colour
        std::vector<uint8_t> rgba;    // as read, before the palette
        std::vector<uint8_t> texels;  // palette indices, sizes powers of two
        float u_scale = 1, v_scale = 1, u_offset = 0, v_offset = 0;
    };

    void collect();
    void place_unanimated_objects();
    void load_textures(const std::string& directory);
    void build_palette();
    void frame_box();
    void place_automatic_camera(float frame);
    void fit(Camera* camera) const;
    void evaluate(float frame, Camera* camera);
    void draw_objects(const Camera& camera);
    void draw_object(const Object& object, const Camera& camera);
    void draw_true_colour(const Camera& camera);
    void place_lamps(const Camera& camera);
    void raster_tiles();
    void resolve_samples();
    uint8_t nearest(float r, float g, float b);
    const MaterialLook& look_of(const Material* material) const;

    int32_t width_, height_;
    float aspect_;
    std::vector<uint8_t> pixels_;
    std::vector<float> depth_;
    std::array<uint8_t, 768> palette_{};
    std::vector<int16_t> nearest_cache_;
    uint8_t background_ = 0, text_ = 0, shadow_ = 0;

    std::vector<Camera*> cameras_;
    std::vector<Object*> objects_;
    std::vector<const Light*> lights_;
    Color ambient_{0, 0, 0};
    std::vector<MaterialLook> looks_;
    MaterialLook default_look_;
    std::vector<TextureImage> textures_;
    std::vector<std::string> problems_;

    float first_frame_ = 0, last_frame_ = 0;
    bool animated_ = false;
    Vector box_centre_{0, 0, 0};
    float box_radius_ = 1;
    float near_ = 1;
    Camera auto_camera_{};
    const Camera* drawing_ = nullptr;

    // Per-frame work space: corners in camera space and their normals.
    std::vector<Vector> vertex_normals_;

    // True colour.
    bool palette_mode_ = false;
    ViewLighting lighting_ = ViewLighting::scene;
    bool transparent_ = false;
    int32_t samples_ = 1;  // per side of a pixel
    int32_t sample_width_ = 0, sample_height_ = 0;
    std::vector<uint32_t> samples_rgba_;  // sample_width_ x sample_height_
    std::vector<float> sample_depth_;
    std::vector<uint8_t> rgba_;
    std::vector<SmoothMesh> smooth_;  // per object of objects_
    std::vector<ViewLamp> lamps_;
    ViewLights lights_frame_;
    // The faces of a frame, projected and lit: opaque first in scene order, then
    // the blended ones back to front; and per tile the faces that reach it.
    std::vector<const ColourFace*> faces_;
    // Filled in parallel, one per run of faces of one object, then joined in order.
    struct FaceRun {
        size_t object;
        int32_t first, end;
        std::vector<ColourFace> opaque;
        std::vector<std::pair<float, ColourFace>> blended;  // by camera-space depth
    };
    std::vector<FaceRun> runs_;
    void shade_run(FaceRun& run, const Camera& camera);
    int32_t tiles_x_ = 0, tiles_y_ = 0;
    std::vector<std::vector<const ColourFace*>> tile_faces_;
    std::unique_ptr<TilePool> pool_;

public:
    ~SceneView();
    SceneView(const SceneView&) = delete;
    SceneView& operator=(const SceneView&) = delete;
};
