// The viewer in true colour: faces inside their projected outlines on every
// file at hand, smoothing groups in the shading, a coloured spot light, tiled
// maps, antialiasing, framing, the speck check and tiles drawn in parallel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "scene/scene.h"
#include "tests/scene/scene_builders.h"
#include "tests/support/files.h"
#include "view/scene_view.h"

namespace {

namespace fs = std::filesystem;
using namespace scene_test;

// Single precision is enough here, as pi feeds only angles of test geometry that is itself held in
// floats.
constexpr float pi = 3.14159265f;

// A scene built in the test, current while it lives.
class BuiltScene {
public:
    // The views below are given options but no scene, so they can only find this one as the
    // current scene. A BuiltScene therefore has to exist before any SceneView is made.
    BuiltScene() {
        scene_init(opt_hierarchy | opt_transform);
        scene_alloc(&scene_);
        scene_set_current(scene_);
    }
    // Runs in reverse of the set-up: the camera is let go before the world that holds it is freed,
    // then the Scene itself, then the library. A view declared after the scene in a test is
    // destroyed before this runs.
    ~BuiltScene() {
        scene_set_camera(nullptr);
        scene_free_world(scene_);
        std::free(scene_);
        scene_done();
    }
    // Hands the record to the scene and returns the same pointer, so a test can go on changing a
    // light or material after adding it. Ids come from one counter shared by all kinds of record,
    // in the order they are added. EXPECT is used because a gtest ASSERT can only stand in a
    // function that returns void.
    template <typename T>
    T* add(uint32_t type, T* record) {
        record->id = next_id_++;
        EXPECT_EQ(scene_add_world(int32_t(type), record), err_ok);
        return record;
    }
    Material* material(Color diffuse, int32_t shading = shading_gouraud) {
        auto* m = new_record<Material>();
        // The name takes the counter before add() uses it, so it agrees with the id: a material
        // added first is M0 with id 0.
        m->name = scene_strdup(("M" + std::to_string(next_id_)).c_str());
        m->shading = shading;
        m->diffuse = m->ambient = diffuse;
        return add(world_material, m);
    }
    // Sets both the pointer and the id on each face. The material must already have been added,
    // because its id is copied here and not looked up later.
    Object* object(Object* o, Material* m) {
        for (int32_t j = 0; j < o->num_faces; ++j) {
            o->faces[j].mat = m;
            o->faces[j].material = m ? m->id : 0;
        }
        return add(world_object, o);
    }
    // The field of view is in degrees for the whole angle, as floor_point() halves it before
    // taking the tangent.
    Camera* camera(Vector position, Vector target, float fov) {
        auto* c = new_record<Camera>();
        c->name = scene_strdup("Cam");
        c->parent1 = c->parent2 = -1;
        c->position = position;
        c->target = target;
        c->fov = fov;
        return add(world_camera, c);
    }
    Light* light(Vector position, Color colour) {
        auto* l = new_record<Light>();
        l->name = scene_strdup("Lamp");
        l->parent1 = l->parent2 = -1;
        l->kind = light_omni;
        l->position = position;
        l->color = colour;
        return add(world_light, l);
    }

private:
    Scene* scene_ = nullptr;
    // The id the next added record will get, whatever its kind.
    int32_t next_id_ = 0;
};

// A square floor at height 0 from -half to half in x and z, n x n cells, its
// map coordinates 0 to 1 across.
Object* floor_grid(float half, int n) {
    std::vector<Vector> p;
    // Vertices go row by row in z, with x running fastest, so column i of row j is vertex j * (n +
    // 1) + i. There are n + 1 of them to a row, one more than the cells.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            p.push_back({-half + 2 * half * i / n, 0, -half + 2 * half * j / n});
    std::vector<std::array<int32_t, 3>> f;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The cell's corner with the lowest x and z. With n = 4, cell i = 1, j = 2 has a = 11,
            // its neighbour in x is 12, and the two above them in z are 16 and 17.
            const int a = j * (n + 1) + i;
            // Both triangles share the diagonal from a to a + n + 2 and wind the same way, so the
            // whole floor faces one side.
            f.push_back({a, a + 1, a + n + 2});
            f.push_back({a, a + n + 2, a + n + 1});
        }
    Object* o = new_object("Floor", 0, p, f);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            // The cast comes before the division, which would otherwise be between integers and
            // give 0 everywhere but at the last vertex. u follows x and v follows z.
            o->vertices[j * (n + 1) + i].u = float(i) / n;
            o->vertices[j * (n + 1) + i].v = float(j) / n;
        }
    return o;
}

// Where the ray through the centre of pixel (x, y) of a camera straight above
// the origin at `height` meets the floor: world x and z.
void floor_point(int x, int y, int size, float fov, float height, float* wx, float* wz) {
    // The focal length in pixels: half the picture over the tangent of half the angle. For size
    // 200 and 60 degrees it is 100 / 0.577 = 173.2, so from height 20 column 100 meets the floor
    // at x = 0.5 / 173.2 * 20 = 0.06. Row 0 lies at the largest z, hence the reversed subtraction
    // for wz.
    const float focal = size * 0.5f / std::tan(fov * pi / 360);
    *wx = (x + 0.5f - size * 0.5f) / focal * height;
    *wz = (size * 0.5f - (y + 0.5f)) / focal * height;
}

// Points at four bytes, red, green, blue and alpha, inside the view's own picture. x and y must
// lie within it, as they are not checked.
const uint8_t* pixel(const SceneView& view, int x, int y) {
    return &view.rgba()[(size_t(y) * view.width() + x) * 4];
}

// It is the pixels that are square; the picture may have any shape. The other options keep their
// defaults.
SceneViewOptions square(int w, int h) {
    SceneViewOptions o;
    o.width = w;
    o.height = h;
    o.square_pixels = true;
    return o;
}

// A spot light straight above the floor: inside the hot spot each pixel has the
// light's colour times the cosine of its angle (plus the ambient), outside the
// fall-off the ambient only.
TEST(TrueColour, SpotLightColoursItsConeWhereItsGeometryPutsIt) {
    BuiltScene scene;
    Material* white = scene.material({1, 1, 1});
    white->flags |= material_twosided;
    // Cells of 16 / 64 = 0.25 units, fine enough that values blended between lit corners stay
    // close to the exact cone.
    scene.object(floor_grid(8, 64), white);
    const float height = 20, fov = 60, lamp_height = 10;
    Camera* camera = scene.camera({0, height, 0}, {0, 0, 0}, fov);
    Light* spot = scene.light({0, lamp_height, 0}, {0.6f, 0.3f, 0.15f});
    spot->kind = light_spot;
    spot->target = {0, 0, 0};
    spot->hotspot = 20;  // whole cone angles, degrees
    spot->falloff = 40;
    const int size = 200;
    SceneView view(square(size, size));
    view.draw(0, camera);
    const float ambient = 0.08f;  // the viewer's floor under the scene's ambient
    // The light's angles span the whole cone, so the radii use half of each: 10 * tan 10 = 1.76
    // units for the hot spot and 10 * tan 20 = 3.64 for the fall-off.
    const float hot_radius = lamp_height * std::tan(10 * pi / 180);
    const float fall_radius = lamp_height * std::tan(20 * pi / 180);
    int inside = 0, outside = 0;
    for (int y = 0; y < size; y += 3)
        for (int x = 0; x < size; x += 3) {
            float wx, wz;
            floor_point(x, y, size, fov, height, &wx, &wz);
            // The picture reaches about 11.5 units from the centre but the floor only 8, so this
            // keeps the samples at least a unit inside the floor's edge.
            if (std::fabs(wx) > 7 || std::fabs(wz) > 7) continue;
            const float r = std::hypot(wx, wz);
            const uint8_t* p = pixel(view, x, y);
            // The ring between the two cones, where the light fades, is left unchecked, with a
            // margin on either side of it.
            if (r < hot_radius * 0.9f) {
                // The angle between the vertical and the ray to the lamp. Right below it the
                // cosine is 1 and red is (0.08 + 0.6) * 255 = 173; at r = 1.5 the cosine is 0.989.
                // Distance does not dim the light in this expectation.
                const float cosine = lamp_height / std::hypot(r, lamp_height);
                const float expected[3] = {ambient + 0.6f * cosine, ambient + 0.3f * cosine,
                                           ambient + 0.15f * cosine};
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(p[k], expected[k] * 255, 3.0f) << x << "," << y << " channel " << k;
                ++inside;
            } else if (r > fall_radius + 0.3f) {
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], ambient * 255, 1.5f) << x << "," << y;
                ++outside;
            }
        }
    // Guards against a loop that checked nothing. One pixel in nine is sampled, which puts about
    // 66 samples in the hot spot, so 40 leaves room.
    EXPECT_GT(inside, 40);
    EXPECT_GT(outside, 400);
    // Switched off, it lights nothing.
    spot->flags |= light_off;
    // The same view draws again, so it has to read the light's flags at each draw and not keep
    // them from its construction. The middle pixel was in the hot spot a moment ago.
    view.draw(0, camera);
    EXPECT_NEAR(pixel(view, size / 2, size / 2)[0], ambient * 255, 1.5f);
}

// A map repeated three times across the floor: each pixel shows the texel of
// the map's coordinates, repeats taken about the map's centre.
TEST(TrueColour, TiledMapsRepeatAsTheirTilingSays) {
    // Declared before the scene and the view, so the directory outlives both.
    TempDir dir("view-map");
    image::Rgba map;
    map.width = map.height = 8;
    const uint8_t quadrant[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 40}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Top half or bottom half picks the pair and left or right picks within it: texel (5,
            // 2) gives 0 * 2 + 1 = 1, the green quadrant.
            const uint8_t* q = quadrant[(y / 4) * 2 + x / 4];
            map.pixels.insert(map.pixels.end(), {q[0], q[1], q[2], 255});
        }
    std::vector<uint8_t> png;
    ASSERT_TRUE(image::encode_png(map, &png));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the view looks for it. PNG is lossless, so the texels keep their exact values.
    std::ofstream(dir.path() / "checker.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    BuiltScene scene;
    Material* m = scene.material({1, 1, 1});
    m->texture.filename = scene_strdup("checker.png");
    m->texture.u_scale = m->texture.v_scale = 3;
    scene.object(floor_grid(8, 4), m);
    const float height = 20, fov = 60;
    Camera* camera = scene.camera({0, height, 0}, {0, 0, 0}, fov);
    SceneViewOptions options = square(160, 160);
    options.texture_directory = dir.path().string();
    // With no lighting and a white material, a pixel can be compared with the map's own bytes.
    options.lighting = ViewLighting::none;
    SceneView view(options);
    ASSERT_TRUE(view.problems().empty());
    view.draw(0, camera);
    int checked = 0;
    for (int y = 0; y < 160; y += 2)
        for (int x = 0; x < 160; x += 2) {
            float wx, wz;
            floor_point(x, y, 160, fov, height, &wx, &wz);
            if (std::fabs(wx) > 7.5f || std::fabs(wz) > 7.5f) continue;
            // For wx = 2, wz = -4: u = 0.625 and v = 0.25, so tu = 0.125 * 3 + 0.5 = 0.875 and tv
            // = 1 - (-0.25) = 1.25. The fractions 0.875 and 0.25 fall in the top right quadrant,
            // green. tv is turned over because v grows upwards while the map's rows run down from
            // the top.
            const float u = (wx + 8) / 16, v = (wz + 8) / 16;
            const float tu = (u - 0.5f) * 3 + 0.5f, tv = 1 - ((v - 0.5f) * 3 + 0.5f);
            // floor() rounds towards minus infinity, so the fraction stays from 0 to 1 for
            // negative coordinates too, where a cast to int would not.
            const float fu = tu - std::floor(tu), fv = tv - std::floor(tv);
            // Away from the quadrants' borders, where the filter mixes them.
            auto clear = [](float f) { return std::fabs(f - 0.5f) > 0.1f && f > 0.1f && f < 0.9f; };
            if (!clear(fu) || !clear(fv)) continue;
            const uint8_t* q = quadrant[(fv < 0.5f ? 0 : 2) + (fu < 0.5f ? 0 : 1)];
            const uint8_t* p = pixel(view, x, y);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], q[k], 2) << x << "," << y;
            ++checked;
        }
    // The borders take 0.4 of each axis, leaving 0.6 * 0.6 = 36% of the samples, still well over
    // 500.
    EXPECT_GT(checked, 500);
}

// A unit cube, two triangles a side.
Object* cube(float side) {
    // The bits of a corner's number give its place: bit 0 is x, bit 1 is y, bit 2 is z, so corner
    // 5 (101) is at +x, -y, +z. The cube is centred on the origin with edges of length side.
    std::vector<Vector> p;
    for (int i = 0; i < 8; ++i)
        p.push_back(
            {side * ((i & 1) - 0.5f), side * ((i >> 1 & 1) - 0.5f), side * ((i >> 2 & 1) - 0.5f)});
    // Two triangles in a row make one side, in the order -z, +z, -y, +y, -x, +x. The masks in
    // CubeWithAGroupPerSideIsFlat are paired to match, so this order must not change alone.
    return new_object("Cube", 0, p,
                      {{0, 2, 3},
                       {0, 3, 1},
                       {4, 5, 7},
                       {4, 7, 6},
                       {0, 1, 5},
                       {0, 5, 4},
                       {2, 6, 7},
                       {2, 7, 3},
                       {0, 4, 6},
                       {0, 6, 2},
                       {1, 3, 7},
                       {1, 7, 5}});
}

// Takes one 32-bit mask for each face, in face order. The array goes to the object and is not
// freed here.
void set_masks(Object* o, std::vector<uint32_t> masks) {
    o->smoothing = static_cast<uint32_t*>(std::malloc(masks.size() * 4));
    std::copy(masks.begin(), masks.end(), o->smoothing);
}

// The distinct colours as red, green and blue packed in one number. Fully transparent pixels are
// skipped, so a transparent background adds no colour of its own.
std::set<uint32_t> colours(const SceneView& view) {
    std::set<uint32_t> out;
    for (size_t i = 0; i < view.rgba().size(); i += 4)
        if (view.rgba()[i + 3] != 0)
            out.insert(uint32_t(view.rgba()[i]) | view.rgba()[i + 1] << 8 |
                       view.rgba()[i + 2] << 16);
    return out;
}

// A far light gives each side of a cube in a group of its own one colour; the
// same cube without groups is smooth, its colours running over its corners.
TEST(TrueColour, CubeWithAGroupPerSideIsFlat) {
    for (bool grouped : {true, false}) {
        // Built inside the loop so that one scene is torn down before the next becomes current.
        BuiltScene scene;
        Object* o = scene.object(cube(2), scene.material({0.8f, 0.6f, 0.4f}));
        // A separate bit for each pair of triangles: the two halves of a side share a group, while
        // neighbouring sides have none in common and so no blended corners.
        if (grouped) set_masks(o, {1, 1, 2, 2, 4, 4, 8, 8, 16, 16, 32, 32});
        scene.light({3e4f, 5e4f, -4e4f}, {1, 1, 1});
        // The camera and the light are both towards +x, +y and -z, so the three sides in view are
        // the three that are lit.
        Camera* camera = scene.camera({4, 5, -6}, {0, 0, 0}, 40);
        SceneViewOptions options = square(120, 120);
        options.transparent = true;
        SceneView view(options);
        view.draw(0, camera);
        const size_t n = colours(view).size();
        // Across two units the far light hardly changes direction, so a flat side varies by
        // rounding at most; nine allows three shades for each of the three sides.
        if (grouped)
            EXPECT_LE(n, 9u) << "three sides seen";
        else
            EXPECT_GT(n, 40u);
    }
}

// How sharply the shading bends between neighbouring pixels of the object,
// away from its outline: the second difference of each channel along rows and
// columns. A gradient, however steep, bends little; the edge between two flat
// faces is a step, which bends by its whole height.
std::vector<int> bends(const SceneView& view) {
    // Full opacity is required, which also leaves out edge pixels that are only partly covered.
    auto shown = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < view.width() && y < view.height() &&
               pixel(view, x, y)[3] == 255;
    };
    std::vector<int> out;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x) {
            bool inside = true;
            // The whole 7 x 7 block around the pixel must belong to the object. This also ensures
            // that the neighbours read below are inside the picture.
            for (int dy = -3; dy <= 3 && inside; ++dy)
                for (int dx = -3; dx <= 3 && inside; ++dx) inside = shown(x + dx, y + dy);
            if (!inside) continue;
            int most = 0;
            // Levels 100, 110, 120 give 100 - 220 + 120 = 0, while a step 100, 100, 140 gives 100
            // - 200 + 140 = 40. The largest value over both directions and three channels stands
            // for the pixel.
            for (auto [dx, dy] : {std::pair{1, 0}, {0, 1}})
                for (int k = 0; k < 3; ++k)
                    most = std::max(
                        most, std::abs(pixel(view, x - dx, y - dy)[k] - 2 * pixel(view, x, y)[k] +
                                       pixel(view, x + dx, y + dy)[k]));
            out.push_back(most);
        }
    return out;
}

int largest_bend(const SceneView& view) {
    const std::vector<int> b = bends(view);
    // When no pixel lies deep enough inside the object the list is empty and max_element would
    // return its end, which must not be read.
    return b.empty() ? 0 : *std::max_element(b.begin(), b.end());
}

long bends_over(const SceneView& view, int levels) {
    const std::vector<int> b = bends(view);
    return long(std::count_if(b.begin(), b.end(), [&](int v) { return v > levels; }));
}

// Radius 2 with a pole at each end of the y axis: vertex 0, then rings - 1 rings of segments
// vertices, then the south pole. sphere(16, 24) has 1 + 15 * 24 + 1 = 362 vertices and 24 + 14 *
// 48 + 24 = 720 faces.
Object* sphere(int rings, int segments) {
    std::vector<Vector> p = {{0, 2, 0}};
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const float th = pi * r / rings, ph = 2 * pi * s / segments;
            p.push_back({2 * std::sin(th) * std::cos(ph), 2 * std::cos(th),
                         2 * std::sin(th) * std::sin(ph)});
        }
    p.push_back({0, -2, 0});
    const int south = int(p.size()) - 1;
    // Rings count from 1, after the north pole. The remainder closes the ring: with 24 segments
    // at(2, 24) is at(2, 0) = 25, so the seam shares its vertices and smoothing can run across it.
    auto at = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    std::vector<std::array<int32_t, 3>> f;
    for (int s = 0; s < segments; ++s) f.push_back({0, at(1, s + 1), at(1, s)});
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            f.push_back({at(r, s), at(r, s + 1), at(r + 1, s)});
            f.push_back({at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
        }
    for (int s = 0; s < segments; ++s) f.push_back({south, at(rings - 1, s), at(rings - 1, s + 1)});
    return new_object("Sphere", 0, p, f);
}

// A sphere in one group shows no step across its faces' edges; in group 0
// (flat) every edge is a step.
TEST(TrueColour, SphereInOneGroupHasNoShadingSteps) {
    int steps[2];
    for (uint32_t mask : {1u, 0u}) {
        BuiltScene scene;
        Object* o = scene.object(sphere(16, 24), scene.material({0.9f, 0.9f, 0.9f}));
        set_masks(o, std::vector<uint32_t>(size_t(o->num_faces), mask));
        scene.light({-20, 30, -40}, {1, 1, 1});
        Camera* camera = scene.camera({0, 0, -9}, {0, 0, 0}, 40);
        SceneViewOptions options = square(200, 200);
        options.transparent = true;
        SceneView view(options);
        view.draw(0, camera);
        // The mask, 1 or 0, doubles as the index: steps[1] is smooth, steps[0] flat.
        steps[mask] = largest_bend(view);
    }
    // Corners lit one by one bend the shading a little where faces meet; a flat
    // face's edge steps by many levels.
    EXPECT_LE(steps[1], 8) << "smooth " << steps[1] << ", flat " << steps[0];
    EXPECT_GE(steps[0], 30) << "flat";
}

// ---- scene files ------------------------------------------------------------

class LoadedScene {
public:
    // A failed load leaves the object usable only for ok() and its own destruction, so callers
    // check ok() before drawing.
    explicit LoadedScene(const std::string& path) {
        scene_init(opt_hierarchy | opt_morph | opt_transform | opt_compat);
        scene_alloc(&scene_);
        ok_ = scene_load(path.c_str(), scene_) == err_ok;
        scene_set_current(scene_);
    }
    ~LoadedScene() {
        scene_set_camera(nullptr);
        scene_free_world(scene_);
        // A loaded file can bring motion as well as a world, so both are freed here, unlike in
        // BuiltScene, which adds none.
        scene_free_motion(scene_);
        std::free(scene_);
        scene_done();
    }
    bool ok() const { return ok_; }
    // The scene stays owned by this object; callers must not free it or keep it longer.
    Scene* get() { return scene_; }

private:
    Scene* scene_ = nullptr;
    bool ok_ = false;
};

std::string corpus(const char* name) { return std::string(KELPO_SHARED_CORPUS) + "/3ds/" + name; }

// The pixels that the scene's faces, clipped at z > 0 and projected here in
// double precision, reach: their centres within 0.75 pixel of a triangle.
std::vector<uint8_t> outline(Scene* scene, const Camera& camera, int w, int h) {
    // Reads tpos, the corner positions in camera space left by the latest draw, so a draw with the
    // same camera and frame must come first. Hidden and dummy objects are left out, so anything
    // drawn for them would count as stray.
    std::vector<uint8_t> mask(size_t(w) * h);
    for (WorldNode* n = scene->world; n; n = n->next) {
        if (n->type != world_object) continue;
        const Object* o = static_cast<const Object*>(n->record);
        if (!o->faces || !o->vertices ||
            (o->flags & (object_hidden | object_display_hidden | object_dummy)))
            continue;
        for (int32_t j = 0; j < o->num_faces; ++j) {
            const Face& f = o->faces[j];
            struct P {
                double x, y, z;
            };
            P in[3] = {{f.pa->tpos.x, f.pa->tpos.y, f.pa->tpos.z},
                       {f.pb->tpos.x, f.pb->tpos.y, f.pb->tpos.z},
                       {f.pc->tpos.x, f.pc->tpos.y, f.pc->tpos.z}};
            // Cutting a triangle with one plane leaves at most four corners.
            P poly[4];
            int count = 0;
            const double near = 1e-9;
            for (int k = 0; k < 3; ++k) {
                const P& a = in[k];
                const P& b = in[(k + 1) % 3];
                if (a.z >= near) poly[count++] = a;
                // An edge that crosses the plane adds the crossing point. With depths 2, 2, -2 the
                // output is a, b, the middle of b-c and the middle of c-a: four corners. The test
                // also ensures that a.z and b.z differ, so the division is sound.
                if ((a.z >= near) != (b.z >= near)) {
                    const double t = (near - a.z) / (b.z - a.z);
                    poly[count++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, near};
                }
            }
            double sx[4], sy[4];
            for (int k = 0; k < count; ++k) {
                sx[k] = poly[k].x * camera.persp_x / poly[k].z + w * 0.5;
                sy[k] = h * 0.5 - poly[k].y * camera.persp_y / poly[k].z;
            }
            // Fans the polygon out from corner 0. A face wholly behind the camera has count 0 and
            // the loop does not run.
            for (int k = 1; k + 1 < count; ++k) {
                const double xs[3] = {sx[0], sx[k], sx[k + 1]}, ys[3] = {sy[0], sy[k], sy[k + 1]};
                // Bounds in double first: corners near the camera project far off.
                auto bound = [](double v, int hi) { return int(std::clamp(v, -1.0, double(hi))); };
                // The lower limit is -1, not 0, so that a triangle left of the picture gives an
                // empty range: corners from -50 to -10 give x1 = -1 and the loop from 0 never
                // starts.
                const int x0 = bound(std::floor(std::min({xs[0], xs[1], xs[2]}) - 1), w - 1);
                const int x1 = bound(std::ceil(std::max({xs[0], xs[1], xs[2]}) + 1), w - 1);
                const int y0 = bound(std::floor(std::min({ys[0], ys[1], ys[2]}) - 1), h - 1);
                const int y1 = bound(std::ceil(std::max({ys[0], ys[1], ys[2]}) + 1), h - 1);
                const double area =
                    (xs[1] - xs[0]) * (ys[2] - ys[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]);
                // Makes the distances below positive on the inside whichever way the projected
                // triangle winds.
                const double sign = area < 0 ? -1 : 1;
                for (int y = std::max(y0, 0); y <= y1; ++y)
                    for (int x = std::max(x0, 0); x <= x1; ++x) {
                        bool in_it = true;
                        for (int e = 0; e < 3 && in_it; ++e) {
                            const double ax = xs[e], ay = ys[e], bx = xs[(e + 1) % 3],
                                         by = ys[(e + 1) % 3];
                            const double len = std::hypot(bx - ax, by - ay);
                            // An edge without length has no direction to measure from; the other
                            // edges still decide.
                            if (len == 0) continue;
                            const double d =
                                sign * ((bx - ax) * (y + 0.5 - ay) - (by - ay) * (x + 0.5 - ax)) /
                                len;
                            // A pixel's centre is at most 0.707 from its corner, so 0.75 admits
                            // any pixel the triangle touches. The distance is to the edge's line,
                            // so past a sharp corner the allowance reaches a little further.
                            in_it = d >= -0.75;
                        }
                        if (in_it) mask[size_t(y) * w + x] = 1;
                    }
            }
        }
    }
    return mask;
}

// Counts the pixels drawn outside the faces' outlines.
long stray_pixels(SceneView& view, Scene* scene, float frame, Camera* camera) {
    // The draw comes first because outline() needs the positions it leaves behind, and the
    // automatic camera is read only after it. The view must have a transparent background, or each
    // background pixel outside the mask would count.
    view.draw(frame, camera);
    const Camera& through = camera ? *camera : view.automatic_camera();
    const std::vector<uint8_t> mask = outline(scene, through, view.width(), view.height());
    long stray = 0;
    for (size_t i = 0; i < mask.size(); ++i) stray += view.rgba()[i * 4 + 3] != 0 && !mask[i];
    return stray;
}

TEST(TrueColour, TheHouseDrawsInsideItsOutlineAtEverySize) {
    const std::string house = corpus("blitz3d_house.3ds");
    if (!fs::exists(house)) GTEST_SKIP() << "no shared corpus";
    LoadedScene scene(house);
    ASSERT_TRUE(scene.ok());
    for (auto [w, h] : {std::pair{320, 240}, {640, 480}, {800, 600}, {960, 720}, {1280, 960}}) {
        SceneViewOptions options;
        options.width = w;
        options.height = h;
        options.transparent = true;
        options.texture_directory = fs::path(house).parent_path().string();
        SceneView view(options);
        // An ASSERT, since front() on an empty list is undefined.
        ASSERT_FALSE(view.cameras().empty());
        for (float frame : {0.0f, 10.0f})
            EXPECT_EQ(stray_pixels(view, scene.get(), frame, view.cameras().front()), 0)
                << w << "x" << h << " frame " << frame;
    }
}

std::vector<std::string> scene_files() {
    std::vector<std::string> files;
    // With an error code a missing directory yields no entries instead of an exception, and the
    // caller then skips.
    std::error_code ec;
    for (const auto& entry :
         fs::directory_iterator(std::string(KELPO_SHARED_CORPUS) + "/3ds", ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".3ds") files.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting makes each run visit the files in the same order.
    std::sort(files.begin(), files.end());
    return files;
}

// Every file through each camera (and the automatic one) at its first, middle
// and last frame, at five sizes: nothing outside the outlines.
TEST(TrueColour, EveryFileDrawsInsideItsOutlines) {
    const std::vector<std::string> files = scene_files();
    if (files.empty()) GTEST_SKIP() << "no shared corpus";
    for (const std::string& path : files) {
        LoadedScene scene(path);
        if (!scene.ok()) continue;
        for (auto [w, h] : {std::pair{48, 36}, {64, 40}, {100, 75}, {150, 100}, {200, 150}}) {
            SceneViewOptions options;
            options.width = w;
            options.height = h;
            options.transparent = true;
            options.threads = 1;
            options.texture_directory = fs::path(path).parent_path().string();
            SceneView view(options);
            // A copy, so the null added for the automatic camera does not end up in the view's own
            // list.
            std::vector<Camera*> cameras = view.cameras();
            cameras.push_back(nullptr);
            const float first = view.first_frame(), last = view.last_frame();
            for (Camera* camera : cameras)
                for (float frame : {first, std::floor((first + last) / 2), last})
                    EXPECT_EQ(stray_pixels(view, scene.get(), frame, camera), 0)
                        << path << " " << w << "x" << h << " frame " << frame << " camera "
                        << (camera ? camera->name : "auto");
        }
    }
}

// The skull's phong materials over its one smoothing group: no facets. With
// every material made flat, its faces show.
TEST(TrueColour, TheSkullIsSmooth) {
    const std::string skull = corpus("blitz3d_skull.3ds");
    if (!fs::exists(skull)) GTEST_SKIP() << "no shared corpus";
    long steps[2];
    for (int flat : {0, 1}) {
        LoadedScene scene(skull);
        ASSERT_TRUE(scene.ok());
        // The materials are changed before the view is made, so it sees flat shading from the
        // start.
        if (flat)
            for (WorldNode* n = scene.get()->world; n; n = n->next)
                if (n->type == world_material)
                    static_cast<Material*>(n->record)->shading = shading_flat;
        SceneViewOptions options = square(240, 240);
        options.transparent = true;
        SceneView view(options);
        view.draw(view.first_frame(), nullptr);
        steps[flat] = bends_over(view, 6);
    }
    // A ratio and not a fixed limit. Being strict, it also fails when both counts are 0, as an
    // empty picture would give.
    EXPECT_LT(steps[0] * 4, steps[1]) << "smooth " << steps[0] << ", flat " << steps[1];
}

TEST(TrueColour, TilesInParallelGiveTheBytesOfOneThread) {
    const std::string path = corpus("blitz3d_house.3ds");
    if (!fs::exists(path)) GTEST_SKIP() << "no shared corpus";
    LoadedScene scene(path);
    ASSERT_TRUE(scene.ok());
    std::vector<uint8_t> pictures[2];
    for (int threads : {1, 7}) {
        SceneViewOptions options;
        options.width = 400;
        options.height = 300;
        options.antialias = 2;
        options.threads = threads;
        SceneView view(options);
        view.draw(5, view.cameras().front());
        // Index 0 is the single thread and 1 the seven. The bytes are copied because the view ends
        // with this pass of the loop.
        pictures[threads > 1] = view.rgba();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

// Stair steps: at aa 1 an unlit cube's edges have only its sides' colours and
// the background; at aa 2 they have colours between.
TEST(TrueColour, AntialiasingSmoothsEdges) {
    for (int aa : {1, 2}) {
        BuiltScene scene;
        scene.object(cube(2), scene.material({1, 1, 1}));
        Camera* camera = scene.camera({4, 5, -6}, {0, 0, 0}, 40);
        SceneViewOptions options = square(80, 80);
        options.lighting = ViewLighting::none;
        options.antialias = aa;
        SceneView view(options);
        view.draw(0, camera);
        // One expectation for both cases: an unlit white cube and its background make two colours
        // at most, so more than two must appear exactly when aa is above 1.
        EXPECT_EQ(colours(view).size() > 2, aa > 1) << aa;
    }
}

// 640 x 480 with square pixels shows what 640 x 400 shows on a 4:3 screen.
TEST(TrueColour, FramingDependsOnTheCameraAndThePicturesShape) {
    BuiltScene scene;
    scene.object(cube(2), scene.material({1, 1, 1}));
    Camera* camera = scene.camera({4, 5, -6}, {0, 0, 0}, 50);
    float at[2][2];
    int i = 0;
    // 640 x 400 on a 4:3 screen has pixels (640 / 400) / (4 / 3) = 1.2 times as tall as wide, and
    // 400 * 1.2 = 480 square ones.
    for (auto [h, sq] : {std::pair{480, true}, {400, false}}) {
        SceneViewOptions options;
        options.width = 640;
        options.height = h;
        options.square_pixels = sq;
        SceneView view(options);
        view.draw(0, camera);
        Vector p;
        const Vector corner{1, 1, -1};
        // Read after the draw, as the test does not fill in the camera's matrix itself. The point
        // is a corner of the cube of side 2.
        mat_mul_point(&camera->matrix, &corner, &p);
        ASSERT_TRUE(view.project(p, &at[i][0], &at[i][1]));
        // Positions become fractions of the picture, so that the two heights can be compared.
        at[i][0] /= 640;
        at[i][1] /= float(h);
        ++i;
    }
    EXPECT_NEAR(at[0][0], at[1][0], 1e-5f);
    EXPECT_NEAR(at[0][1], at[1][1], 1e-5f);
}

// A 15-unit model from 40,000 units is under a pixel; from 100 it is not.
TEST(TrueColour, ApparentSizeTellsASpeck) {
    BuiltScene scene;
    scene.object(cube(15), scene.material({1, 1, 1}));
    Camera* far = scene.camera({0, 0, -40000}, {0, 0, 0}, 45);
    Camera* near = scene.camera({0, 0, -100}, {0, 0, 0}, 45);
    SceneView view(square(320, 200));
    // A 45 degree view spans 2 * 40000 * tan 22.5 = 33137 units there, so 15 units across 320
    // pixels make 0.14 pixel; from 100 units they make about 58. No draw is needed before asking.
    EXPECT_LT(view.apparent_size(far), 1.0f);
    EXPECT_GT(view.apparent_size(near), 50.0f);
}

}  // namespace
