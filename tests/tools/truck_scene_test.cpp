// The show's truck scene as the engine sees it: the file the build wrote, the
// objects the show textures by name, the face budget, the rest position of
// every mesh, the wheels rolling, the cameras framing the truck during the
// frames the show looks through them, and the stop sign drawn whole by the
// show's renderer.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "render/render.h"
#include "scene/scene.h"
#include "tools/truck/truck_scene.h"
#include "tools/writer3ds/writer3ds.h"

namespace {

using writer3ds::File;
using writer3ds::Mesh;
using writer3ds::Vec3;

constexpr float pi = 3.14159265358979f;

std::vector<uint8_t> truck_bytes() { return writer3ds::write_file(truck::make_truck_scene()); }

// The scene loaded by the engine with the show's options.
class TruckScene : public testing::Test {
protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("truck_scene_test_" + std::to_string(getpid()) + ".3ds");
        std::vector<uint8_t> bytes = truck_bytes();
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        scene_init(opt_hierarchy | opt_morph | opt_transform);
        scene_alloc(&scene_);
        ASSERT_EQ(scene_load(path_.c_str(), scene_), 0);
        scene_set_current(scene_);
    }
    void TearDown() override {
        scene_free(scene_);
        std::free(scene_);
        scene_done();
        std::filesystem::remove(path_);
    }

    Object* object(const char* name) {
        WorldNode* node;
        scene_find_by_name(name, &node);
        return node && node->type == world_object ? static_cast<Object*>(node->record) : nullptr;
    }
    Camera* camera(const char* name) {
        WorldNode* node;
        scene_find_by_name(name, &node);
        return node && node->type == world_camera ? static_cast<Camera*>(node->record) : nullptr;
    }
    void show(float frame, Camera* cam) {
        scene_set_camera(cam);
        scene_set_frame(frame);
        scene_update();
    }

    std::filesystem::path path_;
    Scene* scene_ = nullptr;
};

const char* const truck_parts[] = {"TruckCcokp", "Oiltank01",  "L-Ext01",    "L-Ext03",
                                   "TorusFront", "TorusFron0", "TorusBackL", "TorusBackR",
                                   "WheelFront", "WheelFron0", "WheelBackL", "WheelBackR"};
const char* const set_parts[] = {"Box01",   "Box04",      "Box05",      "Box06",      "Conus01",
                                 "Conus02", "SignBase01", "SignHead01", "Cylinder01", "Conus03"};

TEST(TruckSceneFile, TheBuildWroteItAndItsBytesNeverChange) {
    std::vector<uint8_t> made = truck_bytes();
    EXPECT_EQ(made, truck_bytes());
    std::ifstream in("1.3ds", std::ios::binary);
    ASSERT_TRUE(in) << "no 1.3ds in the data directory";
    std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    EXPECT_EQ(written, made);
}

TEST_F(TruckScene, HoldsTheObjectsTheShowTexturesByName) {
    for (const char* name : truck_parts) EXPECT_NE(object(name), nullptr) << name;
    for (const char* name : set_parts) EXPECT_NE(object(name), nullptr) << name;
    for (const char* name : {"Camera01", "Camera02", "Camera03", "Camera04"})
        EXPECT_NE(camera(name), nullptr) << name;
    // The truck's parts hang under a dummy.
    Object* cab = object("TruckCcokp");
    WorldNode* parent;
    scene_find_by_id(cab->parent, &parent);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(static_cast<Object*>(parent->record)->flags & object_dummy, object_dummy);
}

// The draw list holds 20000 faces of everything but the ground, and the
// ground lies flat under everything else.
TEST_F(TruckScene, StaysWithinTheDrawListAndKeepsTheGroundFlat) {
    int faces = 0;
    for (WorldNode* n = scene_->world; n; n = n->next) {
        if (n->type != world_object) continue;
        auto* o = static_cast<Object*>(n->record);
        if (std::strcmp(o->name, "Box01") != 0) faces += o->num_faces;
    }
    EXPECT_LE(faces, 20000);
    scene_set_camera(nullptr);
    show(0, nullptr);
    Object* ground = object("Box01");
    for (int i = 0; i < ground->num_vertices; ++i) EXPECT_EQ(ground->vertices[i].tpos.y, 0);
    for (WorldNode* n = scene_->world; n; n = n->next) {
        if (n->type != world_object || n->record == ground) continue;
        auto* o = static_cast<Object*>(n->record);
        for (int i = 0; i < o->num_vertices; ++i)
            ASSERT_GE(o->vertices[i].tpos.y, -1e-3f) << o->name;
    }
}

// The show's renderer brings each corner's u and v into [0, 1] by itself, so
// every face must lie within one copy of its texture.
TEST_F(TruckScene, EveryMeshIsMappedWithinOneCopyOfItsTexture) {
    for (WorldNode* n = scene_->world; n; n = n->next) {
        if (n->type != world_object) continue;
        auto* o = static_cast<Object*>(n->record);
        if (o->flags & object_dummy) continue;
        SCOPED_TRACE(o->name);
        float spread = 0;
        for (int i = 0; i < o->num_vertices; ++i) {
            const Vertex& v = o->vertices[i];
            ASSERT_TRUE(v.u > 0 && v.u < 1 && v.v > 0 && v.v < 1) << i << ": " << v.u << " " << v.v;
        }
        for (int i = 0; i < o->num_faces; ++i) {
            const Face& f = o->faces[i];
            spread = std::max({spread, std::fabs(f.pa->u - f.pb->u), std::fabs(f.pa->v - f.pc->v)});
            EXPECT_NE(f.mat, nullptr);
        }
        EXPECT_GT(spread, 0) << "no mapping";
    }
}

// At frame 0, without a camera, the keyframer puts every vertex of every mesh
// exactly where the file's mesh data has it.
TEST_F(TruckScene, AtRestEveryVertexIsWhereTheFileHasIt) {
    File file = truck::make_truck_scene();
    show(0, nullptr);
    for (const Mesh& mesh : file.meshes) {
        Object* o = object(mesh.name.c_str());
        ASSERT_NE(o, nullptr) << mesh.name;
        ASSERT_EQ(o->num_vertices, static_cast<int32_t>(mesh.vertices.size()));
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const Vector& t = o->vertices[i].tpos;
            const Vec3& p = mesh.vertices[i];
            ASSERT_NEAR(t.x, p.x, 1e-3f) << mesh.name << " " << i;
            ASSERT_NEAR(t.y, p.z, 1e-3f) << mesh.name << " " << i;
            ASSERT_NEAR(t.z, p.y, 1e-3f) << mesh.name << " " << i;
        }
    }
}

// The wheels roll without slipping: each tyre and rim turns about its axle by
// the distance the truck drove over the tyre's radius.
TEST_F(TruckScene, WheelsRollAboutTheirAxles) {
    for (const char* name : {"TorusFront", "TorusBackR", "WheelFron0", "WheelBackL"}) {
        SCOPED_TRACE(name);
        Object* o = object(name);
        show(0, nullptr);
        Vector c0{o->matrix.m[0][3], o->matrix.m[1][3], o->matrix.m[2][3]};
        Vector v0 = o->vertices[0].tpos;
        float frame = 23;
        show(frame, nullptr);
        Vector c1{o->matrix.m[0][3], o->matrix.m[1][3], o->matrix.m[2][3]};
        Vector v1 = o->vertices[0].tpos;
        // The axle moves with the truck, along the road.
        EXPECT_NEAR(c1.x - c0.x, truck::truck_x(frame) - truck::truck_x(0), 0.2f);
        EXPECT_NEAR(c1.y, c0.y, 1e-3f);
        EXPECT_NEAR(c1.z, c0.z, 1e-3f);
        // The vertex keeps its distance from the axle (the engine's z axis) and
        // turns about it, forwards: its angle in the x-y plane decreases.
        float a0 = std::atan2(v0.y - c0.y, v0.x - c0.x), a1 = std::atan2(v1.y - c1.y, v1.x - c1.x);
        EXPECT_NEAR(v1.z - c1.z, v0.z - c0.z, 1e-3f);
        EXPECT_NEAR(std::hypot(v1.x - c1.x, v1.y - c1.y), std::hypot(v0.x - c0.x, v0.y - c0.y),
                    1e-3f);
        float turned = (truck::truck_x(frame) - truck::truck_x(0)) / 10.5f;
        float expected = std::remainder(a0 - turned, 2 * pi);
        EXPECT_NEAR(std::remainder(a1 - expected, 2 * pi), 0, 0.02f);
    }
}

TEST_F(TruckScene, SmokeComesAndGoesAndTheFlagWaves) {
    // The names give the smoke the lamp texture's grey, the flag the red paint.
    Object* smoke = object("Box05");
    Object* flag = object("Conus02");
    Object* tyre_smoke = object("Cylinder01");
    Object* burst = object("Conus03");
    ASSERT_TRUE(smoke && flag && tyre_smoke && burst);
    // The tyre smoke around the flash, frame by frame as the first pass plays
    // forwards and the second backwards: the pacing's slow frames are these.
    struct Step {
        float frame;
        bool cloud, burst;
    };
    const Step forwards[] = {{64, false, false},
                             {65, false, false},
                             {66, true, true},
                             {67, true, false},
                             {68, false, false}};
    const Step backwards[] = {{68, false, false},
                              {67, false, false},
                              {66, true, false},
                              {65, true, false},
                              {64, false, false}};
    for (const auto* steps : {forwards, backwards}) {
        for (int i = 0; i < 5; ++i) {
            show(steps[i].frame, nullptr);
            EXPECT_EQ((tyre_smoke->flags & object_hidden) == 0, steps[i].cloud) << steps[i].frame;
            EXPECT_EQ((burst->flags & object_hidden) == 0, steps[i].burst) << steps[i].frame;
        }
    }
    const std::pair<float, bool> hidden[] = {
        {0, true}, {5, true}, {10, false}, {20, true}, {30, false}};
    for (auto [frame, expected] : hidden) {
        show(frame, nullptr);
        EXPECT_EQ((smoke->flags & object_hidden) != 0, expected) << frame;
    }
    show(15, nullptr);
    EXPECT_EQ(flag->flags & object_morph, object_morph);
    EXPECT_NEAR(flag->morph.alpha, 0.5f, 1e-6f);
    for (const char* target : {"FlagWave1", "FlagWave2"}) {
        EXPECT_EQ(object(target)->flags & object_display_hidden, object_display_hidden) << target;
        EXPECT_EQ(object(target)->num_vertices, flag->num_vertices);
    }
}

// The frames the show looks through each camera: pass 0 cuts at 0, 26, 46,
// 65 and 76; pass 1 plays 100 down to 31 cutting at 76, 65 and 46; pass 2
// watches 30 to 89 through Camera03.
struct Shot {
    const char* camera;
    int from, to;
};
const Shot shots[] = {
    {"Camera02", 0, 25},  {"Camera01", 26, 45}, {"Camera02", 46, 64},
    {"Camera03", 65, 75}, {"Camera04", 76, 99}, {"Camera04", 66, 99},
    {"Camera03", 47, 65}, {"Camera02", 31, 46}, {"Camera03", 30, 89},
};

// In every frame of every shot the whole truck is in front of the near plane,
// mostly on the screen, and big enough to see.
TEST_F(TruckScene, EachCameraFramesTheTruckDuringItsShots) {
    for (const char* name : {"Camera01", "Camera02", "Camera03", "Camera04"}) {
        Camera* cam = camera(name);
        cam->width = 320;
        cam->height = 200;
        cam->aspect = 0.75f;
    }
    for (const Shot& shot : shots) {
        Camera* cam = camera(shot.camera);
        for (int frame = shot.from; frame <= shot.to; ++frame) {
            SCOPED_TRACE(std::string(shot.camera) + " frame " + std::to_string(frame));
            show(static_cast<float>(frame), cam);
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            int seen = 0, total = 0;
            for (const char* part : truck_parts) {
                Object* o = object(part);
                for (int i = 0; i < o->num_vertices; ++i) {
                    const Vector& t = o->vertices[i].tpos;
                    ASSERT_GT(t.z, 10) << part;
                    float sx = t.x * cam->persp_x / t.z + 160, sy = 100 - t.y * cam->persp_y / t.z;
                    x0 = std::min(x0, sx);
                    x1 = std::max(x1, sx);
                    y0 = std::min(y0, sy);
                    y1 = std::max(y1, sy);
                    seen += sx >= 0 && sx < 320 && sy >= 0 && sy < 200;
                    ++total;
                }
            }
            EXPECT_GE(seen, total * 9 / 10);
            EXPECT_GE(x1 - x0, 60) << "too small";
            float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
            EXPECT_TRUE(cx > 40 && cx < 280 && cy > 25 && cy < 175) << cx << " " << cy;
        }
    }
}

// The sign is drawn whole by the show's renderer: through Camera03, in front of
// it, no pixel of the plate's bare back shows inside the red face, and through
// Camera04, behind it, none of the face shows through the back. The textures
// are made so that the two can be told apart: the sign's texture is 1, its grey
// corner (where the back and the post are mapped) 2, every other slot 3, the
// sky 0.
TEST_F(TruckScene, TheSignsFaceAndBackNeverShowThroughEachOther) {
    for (int s = 0; s < texture_slots; ++s)
        for (int v = 0; v < texture_size; ++v)
            for (int u = 0; u < texture_size; ++u)
                texture_bank[s][v * texture_size + u] = s != 8 ? 3 : (u < 24 && v < 24 ? 2 : 1);
    clear_texture_slots();
    for (WorldNode* n = scene_->world; n; n = n->next)
        if (n->type == world_object) {
            auto* o = static_cast<Object*>(n->record);
            set_texture_slot(o, texture_slot_for_name(o->name));
        }
    std::vector<uint8_t> frame(320 * 200);
    render_into(frame.data(), 320, 200);
    struct View {
        const char* camera;
        int from, to;
        uint8_t seen, hidden;
    };
    for (const View& view : {View{"Camera03", 30, 89, 1, 2}, View{"Camera04", 66, 99, 2, 1}}) {
        Camera* cam = camera(view.camera);
        cam->width = 320;
        cam->height = 200;
        cam->aspect = 0.75f;
        active_camera = cam;
        int worst = 0, worst_frame = -1, seen = 0;
        for (int f = view.from; f <= view.to; ++f) {
            show(static_cast<float>(f), cam);
            std::fill(frame.begin(), frame.end(), 0);
            draw_ground();
            build_draw_list();
            draw_sorted_faces();
            // A pixel of the hidden side with the seen side on both sides of it,
            // across or down.
            auto at = [&](int x, int y) { return frame[y * 320 + x]; };
            auto seen_at = [&](int x, int y) { return at(x, y) == view.seen; };
            int cracks = 0;
            for (int y = 2; y < 197; ++y)
                for (int x = 2; x < 317; ++x) {
                    seen += seen_at(x, y);
                    if (at(x, y) == view.hidden && ((seen_at(x - 2, y) && seen_at(x + 2, y)) ||
                                                    (seen_at(x, y - 2) && seen_at(x, y + 2))))
                        ++cracks;
                }
            if (cracks > worst) worst = cracks, worst_frame = f;
        }
        EXPECT_EQ(worst, 0) << view.camera << " frame " << worst_frame;
        // The sign is on the screen in those shots: the test looks at something.
        EXPECT_GT(seen, 2000) << view.camera;
    }
    render_into(nullptr, 0, 0);
    clear_texture_slots();
}

}  // namespace
