// The show's scene set-up: texture slots by object name and the preparation of
// the cameras.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/render/scene_fixture.h"

namespace {

// The lookup takes the name exactly: "Box05" gives 6, while "box05" and "Box05 " with a trailing
// space fall to 5. An unknown, empty or null name gives 5 as well, so callers need no check before
// asking.
TEST(TextureSlot, ComesFromTheObjectName) {
    struct Case {
        const char* name;
        int32_t slot;
    };
    const Case cases[] = {
        {"Box01", 5},      {"Box04", 6},      {"Box05", 6},      {"box05", 5},
        {"Box06", 7},      {"Conus02", 2},    {"Cylinder01", 1}, {"L-Ext03", 4},
        {"Oiltank01", 1},  {"TorusBackR", 3}, {"WheelFron0", 0}, {"SignBase01", 5},
        {"SignHead01", 8}, {"TruckCcokp", 2}, {"Box05 ", 5},     {"Nothing", 5},
        {"", 5},           {nullptr, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texture_slot_for_name(c.name), c.slot) << (c.name ? c.name : "(null)");
}

class DemoCameras : public render_test::SceneFixture {
protected:
    bool fitted(const Camera* c) {
        return c->width == 320.0f && c->height == 200.0f && c->aspect == 0.75f;
    }
    Camera* engine_camera() {
        Camera* camera = nullptr;
        scene_get_camera(&camera);
        return camera;
    }
};

// Camera01 is added second, so neither the first nor the last camera in the world can pass for it.
// All four have to be set up, including those that are not active at the end.
TEST_F(DemoCameras, AllFourEndWithCamera01Active) {
    std::vector<Camera*> cameras;
    for (const char* name : {"Camera04", "Camera01", "Camera03", "Camera02"})
        cameras.push_back(add_camera(name));
    EXPECT_TRUE(prepare_demo_cameras());
    EXPECT_EQ(active_camera, cameras[1]);
    EXPECT_EQ(engine_camera(), cameras[1]);
    for (Camera* c : cameras) EXPECT_TRUE(fitted(c)) << c->name;
}

// In these cases rolli is set up when Camera01 is missing, and the numbered cameras present are
// set up either way. Without Camera01 the highest number present ends active: rolli, Camera02 and
// Camera03 leave Camera03, and rolli keeps the role when it stands alone.
TEST_F(DemoCameras, RolliStandsInForAMissingCamera01) {
    struct Case {
        std::vector<const char*> names;
        const char* active;
        std::string fitted;  // the first letter of each name that is set up
    };
    const Case cases[] = {
        {{"rolli"}, "rolli", "r"},
        {{"rolli", "Camera02", "Camera03"}, "Camera03", "rCC"},
        {{"Camera04", "rolli", "Camera02"}, "Camera04", "CrC"},
        {{"rolli", "Camera01"}, "Camera01", "-C"},
    };
    for (const Case& c : cases) {
        // The cases share one scene, so the world is emptied first; a Camera03 left from the
        // second case would still be found by name in the third.
        scene_free_world(scene);
        std::string fitted_names;
        std::vector<Camera*> cameras;
        for (const char* name : c.names) cameras.push_back(add_camera(name));
        EXPECT_TRUE(prepare_demo_cameras());
        ASSERT_NE(active_camera, nullptr);
        EXPECT_STREQ(active_camera->name, c.active);
        EXPECT_EQ(engine_camera(), active_camera);
        for (Camera* camera : cameras) fitted_names += fitted(camera) ? camera->name[0] : '-';
        EXPECT_EQ(fitted_names, c.fitted) << c.active;
    }
}

TEST_F(DemoCameras, OnlyCameraRecordsAreTakenAsCameras) {
    // A name can belong to any record; an object "Camera01" is no camera.
    add_object("Camera01", {});
    Camera* rolli = add_camera("rolli");
    EXPECT_TRUE(prepare_demo_cameras());
    EXPECT_EQ(active_camera, rolli);
}

// The result speaks of Camera01 and rolli, not of whether a camera is active: with Camera02 alone
// it is false, yet Camera02 is set up and made active.
TEST_F(DemoCameras, WithoutCamera01OrRolliTheSetUpSaysSo) {
    EXPECT_FALSE(prepare_demo_cameras());
    EXPECT_EQ(active_camera, nullptr);
    EXPECT_EQ(engine_camera(), nullptr);

    Camera* other = add_camera("Camera02");
    EXPECT_FALSE(prepare_demo_cameras());
    EXPECT_EQ(active_camera, other);
    EXPECT_TRUE(fitted(other));
}

TEST_F(DemoCameras, ACutKeepsTheCameraWhenTheNameIsMissing) {
    Camera* first = add_camera("Camera01");
    Camera* third = add_camera("Camera03");
    prepare_demo_cameras();
    EXPECT_TRUE(select_camera("Camera03"));
    EXPECT_EQ(active_camera, third);
    // A cut to a missing camera has to leave both the program's pointer and the engine's camera
    // alone, so the picture stays with the last good view.
    EXPECT_FALSE(select_camera("Camera02"));
    EXPECT_EQ(active_camera, third);
    EXPECT_EQ(engine_camera(), third);
    EXPECT_TRUE(select_camera("Camera01"));
    EXPECT_EQ(engine_camera(), first);
}

}  // namespace

namespace {

// The show's own scene, textures and pictures, from the build's data directory
// (the tests' working directory).
class ShowScene : public ::testing::Test {
protected:
    // The output of the freeing is captured to keep it out of the test log. The same call also
    // runs after a test that has freed the scene itself, so it must accept being repeated.
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        free_demo_scene();
        ::testing::internal::GetCapturedStdout();
        scene_init(0);
        active_camera = nullptr;
        clear_texture_slots();
    }
};

TEST_F(ShowScene, EveryObjectGetsTheSlotOfItsNameAndCamera01IsActive) {
    ::testing::internal::CaptureStdout();
    setup_demo_scene();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(demo_scene, nullptr);
    int objects = 0, hidden = 0;
    for (WorldNode* node = demo_scene->world; node != nullptr; node = node->next) {
        // The world list mixes record types, so the type must be checked before the record is cast
        // to an Object.
        if (node->type != world_object) continue;
        const Object* object = static_cast<const Object*>(node->record);
        EXPECT_EQ(texture_slot(object), texture_slot_for_name(object->name)) << object->name;
        ++objects;
        hidden += (object->flags & (object_hidden | object_display_hidden)) != 0;
    }
    EXPECT_GT(objects, 0);
    EXPECT_GT(hidden, 0);  // hidden objects get their slots like all others
    ASSERT_NE(active_camera, nullptr);
    EXPECT_STREQ(active_camera->name, "Camera01");
    EXPECT_TRUE(demo_cameras_ready);
    for (const Texture& texture : texture_bank)
        EXPECT_TRUE(std::any_of(texture.begin(), texture.end(), [](uint8_t t) { return t != 0; }));
}

// The fillers keep edge positions in 16.16: a corner projected beyond 32767
// pixels wraps, and the rows its edges cross get spans from the wrapped
// positions (a stray line of grass across the sky). A ground face that the near
// plane cuts beside a camera projects its cut corner far out, so the ground is
// kept small enough. Every triangle whose rows reach the screen, of every frame,
// from every camera, forwards and backwards.
TEST_F(ShowScene, NoTriangleFromAnyCameraProjectsPastTheFillersRange) {
    ::testing::internal::CaptureStdout();
    setup_demo_scene();
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(demo_scene, nullptr);
    // Nothing is filled in this test. The buffer is here because projection centres on the render
    // target, so its size must be the 320 by 200 that the row limits below assume.
    std::vector<uint8_t> screen(320 * 200);
    render_into(screen.data(), 320, 200);
    int32_t widest = 0, triangles = 0;
    auto project = [&](const WorkingVertex& a, const WorkingVertex& b, const WorkingVertex& c) {
        ++triangles;
        const ScreenVertex p[3] = {project_vertex(a, *active_camera),
                                   project_vertex(b, *active_camera),
                                   project_vertex(c, *active_camera)};
        const int32_t top = std::min({p[0].y, p[1].y, p[2].y});
        const int32_t bottom = std::max({p[0].y, p[1].y, p[2].y});
        // A triangle that touches rows 0 to 199 is measured by all its corners, those off the
        // screen too, because any one of them can spoil an edge that crosses the screen.
        if (bottom < 0 || top > 199) return;  // no row of it is walked
        for (const ScreenVertex& q : p) {
            widest = std::max({widest, std::abs(q.x), std::abs(q.y)});
        }
    };
    for (const char* camera : {"Camera01", "Camera02", "Camera03", "Camera04"}) {
        ASSERT_TRUE(select_camera(camera));
        for (int step = 0; step <= 200; ++step) {
            // Steps 0 to 100 play frames 0 to 100, and steps 101 to 200 play 99 back to 0.
            scene_set_frame(static_cast<float>(step <= 100 ? step : 200 - step));
            // The update has to come after the camera and the frame are chosen and before tpos is
            // read, since the corners' positions depend on both.
            scene_update();
            for (WorldNode* node = demo_scene->world; node != nullptr; node = node->next) {
                if (node->type != world_object) continue;
                const Object& o = *static_cast<const Object*>(node->record);
                const bool ground = std::string(o.name) == "Box01";
                // Box01 is measured even when flagged hidden, because draw_ground draws it
                // regardless of the flags.
                if (!ground && (o.flags & (object_hidden | object_display_hidden)) != 0) continue;
                for (int32_t k = 0; k < o.num_faces; ++k) {
                    const Face& f = o.faces[k];
                    WorkingVertex v[3];
                    const Vertex* corners[3] = {f.pa, f.pb, f.pc};
                    for (int j = 0; j < 3; ++j)
                        v[j] = {corners[j]->tpos.x, corners[j]->tpos.y, corners[j]->tpos.z,
                                corners[j]->u, corners[j]->v};
                    // The per-face pipeline's order and cuts.
                    if (!(v[0].z >= v[2].z)) std::swap(v[0], v[2]);
                    // Depths 5, 30, 20 become 20, 30, 5 by the swap above, then 30, 20, 5 here,
                    // and the last step leaves them: farthest first, which the cuts below rely on.
                    if (!(v[0].z >= v[1].z)) std::swap(v[0], v[1]);
                    if (!(v[1].z >= v[2].z)) std::swap(v[1], v[2]);
                    if (v[0].z < near_plane) continue;
                    // Strictly beyond: when the nearest corner lies on the plane, the face takes
                    // the next branch, where the cut from v[0] to v[2] ends on that corner.
                    if (v[2].z > near_plane) {
                        project(v[0], v[1], v[2]);
                    } else if (v[1].z >= near_plane) {
                        // Two corners beyond leave a four-sided piece. It is split into two
                        // triangles that share the line from n1 to v[1].
                        const WorkingVertex n1 = clip_to_near_plane(v[0], v[2]);
                        const WorkingVertex n2 = clip_to_near_plane(v[1], v[2]);
                        project(v[0], n1, v[1]);
                        project(n2, n1, v[1]);
                    } else {
                        project(v[0], clip_to_near_plane(v[0], v[1]),
                                clip_to_near_plane(v[0], v[2]));
                    }
                }
            }
        }
    }
    EXPECT_GT(triangles, 100000);
    // A signed 16.16 number holds whole parts from -32768 to 32767, so 32767 is the largest
    // distance that passes.
    EXPECT_LT(widest, 32768) << "a corner at " << widest << " pixels";
}

TEST_F(ShowScene, AFileThatFailsToLoadIsReportedAndTheSetUpGoesOn) {
    ::testing::internal::CaptureStdout();
    load_demo_scene("NOWHERE.3DS");
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The keyframer load is attempted all the same; what it says is the engine's
    // business, the form of the line is ours.
    const std::string world_line =
        std::string("error(after):") + scene_error_text(err_nofile) + "\n";
    const std::string camera_line =
        "NOWHERE.3DS has no camera \"Camera01\" or \"rolli\": the 3D part shows only its "
        "background\n";
    // The two lengths are subtracted from out.size() below; were the output shorter, the unsigned
    // result would wrap.
    ASSERT_GT(out.size(), world_line.size() + camera_line.size());
    EXPECT_EQ(out.substr(0, world_line.size()), world_line);
    const std::string motion_line =
        out.substr(world_line.size(), out.size() - world_line.size() - camera_line.size());
    EXPECT_EQ(motion_line.rfind("error(after): ", 0), 0u) << motion_line;
    EXPECT_EQ(std::count(motion_line.begin(), motion_line.end(), '\n'), 1) << motion_line;
    EXPECT_EQ(out.substr(out.size() - camera_line.size()), camera_line);
    EXPECT_EQ(active_camera, nullptr);
    EXPECT_FALSE(demo_cameras_ready);
}

TEST_F(ShowScene, FreeingSaysWhatItDoes) {
    load_demo_scene("1.3ds");
    ASSERT_NE(demo_scene->world, nullptr);
    ::testing::internal::CaptureStdout();
    free_demo_scene();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "freeing world\nfreeing motion\nOK!\n");
    // demo_scene itself stays valid after the freeing; its two parts are set to null.
    EXPECT_EQ(demo_scene->world, nullptr);
    EXPECT_EQ(demo_scene->keyframer, nullptr);
}

}  // namespace
