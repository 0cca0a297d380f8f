// The viewer's renderer: the depth-tested fillers, and whole scenes through
// their cameras beside the show's renderer, on our truck scene and on the
// real-world files of the shared corpus and of Debian's test models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "render/render.h"
#include "scene/scene.h"
#include "view/scene_view.h"
#include "view/view_raster.h"

namespace {

namespace fs = std::filesystem;

struct Frame {
    int32_t width, height;
    std::vector<uint8_t> pixels;
    std::vector<float> depth;
    Frame(int32_t w, int32_t h)
        : width(w), height(h), pixels(size_t(w) * h), depth(size_t(w) * h) {}
    ViewTarget target() { return {pixels.data(), depth.data(), width, height}; }
    long count(uint8_t colour) const {
        return long(std::count(pixels.begin(), pixels.end(), colour));
    }
};

ViewVertex at(float x, float y, float z) { return {x, y, 1.0f / z, 0, 0, 0}; }

// Two triangles that pierce each other: one leans back to the right, the other
// to the left, so each is in front on its own side whatever the order.
TEST(ViewRaster, CrossingFacesShowTheNearerOneInEitherOrder) {
    const ViewVertex a[3] = {at(0, 0, 1), at(40, 0, 3), at(0, 40, 1)};
    const ViewVertex b[3] = {at(0, 0, 3), at(40, 0, 1), at(40, 40, 1)};
    Frame first(40, 40), second(40, 40);
    fill_flat_depth(first.target(), a[0], a[1], a[2], 1);
    fill_flat_depth(first.target(), b[0], b[1], b[2], 2);
    fill_flat_depth(second.target(), b[0], b[1], b[2], 2);
    fill_flat_depth(second.target(), a[0], a[1], a[2], 1);
    EXPECT_EQ(first.pixels, second.pixels);
    // Along the top row, left of the middle `a` is nearer, right of it `b`.
    EXPECT_EQ(first.pixels[5], 1);
    EXPECT_EQ(first.pixels[35], 2);
    EXPECT_GT(first.count(1), 100);
    EXPECT_GT(first.count(2), 100);
}

// Two triangles sharing a diagonal cover the rectangle's pixels exactly once,
// and nothing outside it, also where it runs off the frame.
TEST(ViewRaster, SharedEdgeCoversEveryPixelOnce) {
    struct Case {
        float x0, y0, x1, y1;
        long pixels;
    };
    for (const Case& c :
         {Case{2, 3, 12, 9, 60}, Case{-5, -5, 5, 5, 25}, Case{30, 10, 50, 20, 100}}) {
        Frame one(40, 20), other(40, 20);
        fill_flat_depth(one.target(), at(c.x0, c.y0, 2), at(c.x1, c.y0, 2), at(c.x1, c.y1, 2), 1);
        fill_flat_depth(other.target(), at(c.x0, c.y0, 2), at(c.x1, c.y1, 2), at(c.x0, c.y1, 2), 1);
        long both = 0, either = 0;
        for (size_t i = 0; i < one.pixels.size(); ++i) {
            both += one.pixels[i] && other.pixels[i];
            either += one.pixels[i] || other.pixels[i];
        }
        EXPECT_EQ(both, 0) << c.x0;
        EXPECT_EQ(either, c.pixels) << c.x0;
    }
}

// A texture is mapped with perspective: on a quad receding to the right, the
// texture's middle column lies right of the picture's middle.
TEST(ViewRaster, TexturesFollowThePerspective) {
    const uint8_t texels[4] = {1, 2, 1, 2};  // 2 x 2: left column 1, right column 2
    const ViewTexture texture{texels, 2, 2};
    Frame f(64, 16);
    auto v = [](float x, float y, float z, float u, float tv) {
        return ViewVertex{x, y, 1.0f / z, u, tv, 0};
    };
    const ViewVertex p[4] = {v(0, 0, 1, 0, 0), v(64, 0, 4, 2, 0), v(64, 16, 4, 2, 2),
                             v(0, 16, 1, 0, 2)};
    fill_textured_depth(f.target(), p[0], p[1], p[2], texture);
    fill_textured_depth(f.target(), p[0], p[2], p[3], texture);
    const uint8_t* row = &f.pixels[8 * 64];
    const int32_t first_right = int32_t(std::find(row, row + 64, 2) - row);
    // Affine mapping would switch at 32; with depths 1 and 4 at 4/5 of the way.
    EXPECT_NEAR(first_right, 51, 1);
    EXPECT_EQ(f.count(0), 0);
}

// A scene file loaded as the viewer loads it, freed afterwards.
class LoadedScene {
public:
    explicit LoadedScene(const std::string& path) {
        // As scenetool reads files of other programs: with the compatibility
        // option.
        scene_init(opt_hierarchy | opt_morph | opt_transform | opt_compat);
        scene_alloc(&scene_);
        ok_ = scene_load(path.c_str(), scene_) == err_ok;
        scene_set_current(scene_);
    }
    ~LoadedScene() {
        scene_set_camera(nullptr);
        scene_free_world(scene_);
        scene_free_motion(scene_);
        std::free(scene_);
        scene_done();
    }
    bool ok() const { return ok_; }
    Scene* get() { return scene_; }

private:
    Scene* scene_ = nullptr;
    bool ok_ = false;
};

std::set<float> key_frames(Scene* scene, const Camera* camera) {
    std::set<float> frames;
    for (TrackNode* n = scene->keyframer; n; n = n->next) {
        if (n->record != camera || !(n->type & (node_camera | node_camera_target))) continue;
        for (int32_t slot = 0; slot < scene_track_slots(n->type); ++slot)
            if (const Track* t = n->tracks[slot])
                for (const Key* k = t->keys; k; k = k->next) frames.insert(k->frame);
    }
    return frames;
}

// At every key frame of a camera (position, target, roll, field of view), its
// evaluated target lands in the middle of the picture.
void expect_targets_centred(const std::string& path) {
    LoadedScene scene(path);
    ASSERT_TRUE(scene.ok()) << path;
    for (bool square : {false, true}) {
        SceneViewOptions options;
        options.width = 320;
        options.height = 200;
        options.square_pixels = square;
        SceneView view(options);
        ASSERT_FALSE(view.cameras().empty()) << path;
        int checked = 0;
        for (Camera* camera : view.cameras()) {
            for (float frame : key_frames(scene.get(), camera)) {
                if (frame < view.first_frame() || frame > view.last_frame()) continue;
                view.draw(frame, camera);
                Vector target;
                mat_mul_point(&camera->matrix, &camera->target, &target);
                float x = 0, y = 0;
                ASSERT_TRUE(view.project(target, &x, &y)) << path << " frame " << frame;
                EXPECT_NEAR(x, 160.0f, 1.0f) << path << " " << camera->name << " frame " << frame;
                EXPECT_NEAR(y, 100.0f, 1.0f) << path << " " << camera->name << " frame " << frame;
                ++checked;
            }
        }
        EXPECT_GT(checked, 3) << path;
    }
}

TEST(SceneView, TargetCamerasLookAtTheMiddle) {
    expect_targets_centred("1.3ds");
    const std::string corpus = KELPO_SHARED_CORPUS "/3ds/TargetCameraAnim.3ds";
    if (fs::exists(corpus)) expect_targets_centred(corpus);
    const std::string debian = "/usr/share/assimp/models/3DS/TargetCameraAnim.3ds";
    if (fs::exists(debian)) expect_targets_centred(debian);
}

// The truck scene through Camera01 at frames of the show's first pass: the
// viewer covers the same pixels as the show's renderer does from the same
// evaluation, with the ground and without it (the truck, signs and cones alone).
TEST(SceneView, TruckSceneCoversWhatTheShowDraws) {
    LoadedScene scene("1.3ds");
    ASSERT_TRUE(scene.ok());
    SceneViewOptions palette;  // 320 x 200 on a 4:3 screen, as the show
    palette.palette = true;
    SceneView view(palette);
    Camera* camera = view.find_camera("Camera01");
    ASSERT_NE(camera, nullptr);
    WorldNode* ground_node = nullptr;
    scene_find_by_name("Box01", &ground_node);
    ASSERT_NE(ground_node, nullptr);
    Object* ground = static_cast<Object*>(ground_node->record);

    std::vector<uint8_t> show(320 * 200);
    const RenderTarget saved = render_target;
    for (bool with_ground : {true, false}) {
        if (!with_ground) ground->flags |= object_display_hidden;
        for (float frame : {0.0f, 26.0f, 30.0f, 35.0f, 40.0f, 45.0f, 60.0f, 99.0f}) {
            view.draw(frame, camera);
            // The show's passes over the same transformed vertices, into a
            // frame whose untouched pixels keep a marker (its textures are
            // empty: every face draws index 0).
            std::fill(show.begin(), show.end(), uint8_t(0xEE));
            render_into(show.data(), 320, 200);
            active_camera = camera;
            if (with_ground) draw_ground();
            build_draw_list();
            draw_sorted_faces();
            long both = 0, either = 0, shown = 0;
            for (size_t i = 0; i < show.size(); ++i) {
                const bool ours = view.pixels()[i] != view.background_index();
                const bool theirs = show[i] != 0xEE;
                both += ours && theirs;
                either += ours || theirs;
                shown += theirs;
            }
            ASSERT_GT(shown, 500) << "frame " << frame;
            // Edges differ by the two fill rules' half pixel: nothing more.
            EXPECT_GT(double(both) / double(either), with_ground ? 0.97 : 0.93)
                << "frame " << frame << (with_ground ? "" : " without the ground");
        }
        ground->flags &= ~object_display_hidden;
    }
    active_camera = nullptr;
    render_target = saved;
}

// Whether some track of the scene has keys at two frames (a keyframer whose
// tracks each hold one key only places things).
bool moves(Scene* scene) {
    for (TrackNode* n = scene->keyframer; n; n = n->next)
        for (int32_t slot = 0; slot < scene_track_slots(n->type); ++slot)
            if (n->tracks[slot] && n->tracks[slot]->num_keys > 1) return true;
    return false;
}

// Whether the scene's meshes (their extent in the file, with the pivots the
// engine applied) are at least a pixel across through `camera` in a picture
// `width` pixels wide. A file's own camera may stand so far off that its scene
// is a speck, and then an empty picture is the right one.
bool seen_larger_than_a_pixel(Scene* scene, const Camera* camera, int width) {
    Vector lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (WorldNode* n = scene->world; n; n = n->next) {
        if (n->type != world_object) continue;
        const Object* o = static_cast<const Object*>(n->record);
        if (o->num_vertices == 0) continue;
        lo = {std::min(lo.x, o->bbox_min.x), std::min(lo.y, o->bbox_min.y),
              std::min(lo.z, o->bbox_min.z)};
        hi = {std::max(hi.x, o->bbox_max.x), std::max(hi.y, o->bbox_max.y),
              std::max(hi.z, o->bbox_max.z)};
    }
    if (lo.x > hi.x) return false;
    const Vector centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const float size = std::hypot(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
    const float distance = std::hypot(camera->position.x - centre.x, camera->position.y - centre.y,
                                      camera->position.z - centre.z);
    const float focal = width / (2 * std::tan(camera->fov * 3.14159265f / 360));
    return distance <= size || size / distance * focal >= 1;
}

std::vector<std::string> scene_files() {
    std::vector<std::string> files;
    for (const std::string& dir :
         {std::string(KELPO_SHARED_CORPUS) + "/3ds", std::string("/usr/share/assimp/models/3DS")}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (ext == ".3ds") files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every file that loads draws something at its first, middle and last frame
// through each of its cameras (or the automatic one), and an animated file's
// pictures change over its frames.
TEST(SceneView, EveryLoadableFileDrawsThroughEachCamera) {
    const std::vector<std::string> files = scene_files();
    if (files.empty()) GTEST_SKIP() << "no shared corpus and no Debian test models";
    int loaded = 0;
    for (const std::string& path : files) {
        LoadedScene scene(path);
        if (!scene.ok()) continue;
        ++loaded;
        SceneViewOptions options;
        options.width = 64;
        options.height = 48;
        options.square_pixels = true;
        options.palette = true;
        options.texture_directory = fs::path(path).parent_path().string();
        SceneView view(options);
        std::vector<Camera*> cameras = view.cameras();
        if (cameras.empty()) cameras.push_back(nullptr);
        const float first = view.first_frame(), last = view.last_frame();
        bool changed = false;
        for (Camera* camera : cameras) {
            std::vector<std::vector<uint8_t>> pictures;
            for (float frame : {first, std::floor((first + last) / 2), last}) {
                view.draw(frame, camera);
                const long drawn = long(view.pixels().size()) -
                                   long(std::count(view.pixels().begin(), view.pixels().end(),
                                                   view.background_index()));
                // A scene's own camera may look away at some frame; the
                // automatic one never does.
                if (!camera) {
                    EXPECT_GT(drawn, 0) << path << " frame " << frame;
                }
                pictures.push_back(view.pixels());
            }
            bool any_drawn = false;
            for (const auto& p : pictures)
                any_drawn |= std::any_of(p.begin(), p.end(),
                                         [&](uint8_t c) { return c != view.background_index(); });
            if (!camera || seen_larger_than_a_pixel(scene.get(), camera, options.width)) {
                EXPECT_TRUE(any_drawn) << path << " through " << (camera ? camera->name : "auto");
            }
            changed |= pictures[0] != pictures[1] || pictures[1] != pictures[2];
        }
        if (moves(scene.get())) {
            EXPECT_TRUE(changed) << path << " is animated but never changes";
        }
    }
    // Every file at hand loads, however many there are.
    EXPECT_EQ(loaded, static_cast<int>(files.size()));
}

}  // namespace
