// The show's scene set-up: texture slots by object name and the preparation of
// the cameras.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/scene_fixture.h"

namespace {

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

TEST_F(DemoCameras, AllFourEndWithCamera01Active) {
    std::vector<Camera*> cameras;
    for (const char* name : {"Camera04", "Camera01", "Camera03", "Camera02"})
        cameras.push_back(add_camera(name));
    EXPECT_TRUE(prepare_demo_cameras());
    EXPECT_EQ(active_camera, cameras[1]);
    EXPECT_EQ(engine_camera(), cameras[1]);
    for (Camera* c : cameras) EXPECT_TRUE(fitted(c)) << c->name;
}

TEST_F(DemoCameras, RolliStandsInForAMissingCamera01) {
    struct Case {
        std::vector<const char*> names;
        const char* active;
    };
    const Case cases[] = {
        {{"rolli"}, "rolli"},
        {{"rolli", "Camera02", "Camera03"}, "Camera03"},
        {{"Camera04", "rolli", "Camera02"}, "Camera04"},
        {{"rolli", "Camera01"}, "Camera01"},
    };
    for (const Case& c : cases) {
        scene_free_world(scene);
        std::vector<Camera*> cameras;
        for (const char* name : c.names) cameras.push_back(add_camera(name));
        EXPECT_TRUE(prepare_demo_cameras());
        ASSERT_NE(active_camera, nullptr);
        EXPECT_STREQ(active_camera->name, c.active);
        EXPECT_EQ(engine_camera(), active_camera);
        for (Camera* camera : cameras) EXPECT_TRUE(fitted(camera)) << camera->name;
    }
}

TEST_F(DemoCameras, OnlyCameraRecordsAreTakenAsCameras) {
    // A name can belong to any record; an object "Camera01" is no camera.
    add_object("Camera01", {});
    Camera* rolli = add_camera("rolli");
    EXPECT_TRUE(prepare_demo_cameras());
    EXPECT_EQ(active_camera, rolli);
}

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
    EXPECT_FALSE(select_camera("Camera02"));
    EXPECT_EQ(active_camera, third);
    EXPECT_EQ(engine_camera(), third);
    EXPECT_TRUE(select_camera("Camera01"));
    EXPECT_EQ(engine_camera(), first);
}

}  // namespace
