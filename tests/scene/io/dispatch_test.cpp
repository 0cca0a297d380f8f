// Loading and saving through the format table: the choice by extension, the
// current-scene swap, what a failed load leaves and what a good one sets up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/scene/io/raw_files.h"
#include "tests/scene/io/sample_scenes.h"
#include "tests/scene/io/scene_files.h"
#include "tests/support/files.h"

namespace scene_io_test {
namespace {

namespace fs = std::filesystem;

class Dispatch : public testing::Test {
protected:
    void SetUp() override {
        scene_init(0);
        good_ = writer3ds::write_file(feature_scene());
    }
    void TearDown() override { scene_done(); }

    std::vector<uint8_t> good_;
    OwnedScene scene_;
};

TEST_F(Dispatch, TheExtensionOfTheFilesOwnNameChoosesTheFormat) {
    struct Case {
        const char* name;
        int expected;
    };
    const Case cases[] = {
        {"upper.3DS", err_ok},
        {"lower.3ds", err_ok},
        {"mixed.3Ds", err_ok},
        {"backup.3ds.bak", err_badformat},
        {"nodot", err_badformat},
        {"other.obj", err_badformat},
        {"short.3d", err_badformat},
        {"dir.v2/inside.3ds", err_ok},
        {"a.b/c.d/nodot", err_badformat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories((temp_dir() / c.name).parent_path());
        std::string path = write_temp(c.name, good_);
        OwnedScene scene;
        EXPECT_EQ(scene_load(path.c_str(), scene.scene), c.expected);
        EXPECT_EQ(scene->world != nullptr, c.expected == err_ok);
        EXPECT_EQ(scene_format_of(path.c_str()) != nullptr, c.expected == err_ok);
    }
    // A relative path that climbs out of the current directory: its dots are
    // the directories', not the file's.
    std::string path = write_temp("climb.3ds", good_);
    std::string relative = fs::relative(path).string();
    ASSERT_EQ(relative.substr(0, 2), "..");
    EXPECT_EQ(scene_load_world(relative.c_str(), scene_.scene), err_ok);
}

// The stream forms read and write what the named forms do, leave the stream
// open, and refuse what they cannot work with.
TEST_F(Dispatch, StreamsLoadAndSaveInTheFormatTheCallerChose) {
    const std::string named = write_temp("streamed.3ds", good_);
    ASSERT_EQ(scene_load(named.c_str(), scene_.scene), err_ok);
    const SceneFormat* vrn = scene_format_of("any.vrn");
    ASSERT_NE(vrn, nullptr);
    const fs::path saved = temp_dir() / "streamed-out";  // no extension: the caller chose
    std::FILE* out = std::fopen(saved.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(scene_save_stream(out, vrn, scene_.scene), err_ok);
    ASSERT_EQ(std::fclose(out), 0);
    const fs::path by_name = temp_dir() / "streamed-out.vrn";
    ASSERT_EQ(scene_save(by_name.c_str(), scene_.scene), err_ok);
    EXPECT_EQ(read_bytes(saved), read_bytes(by_name));

    std::FILE* in = std::fopen(saved.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    OwnedScene back;
    EXPECT_EQ(scene_load_stream(in, vrn, back.scene), err_ok);
    EXPECT_NE(back->world, nullptr);
    EXPECT_NE(back->keyframer, nullptr);
    EXPECT_EQ(std::fseek(in, 0, SEEK_SET), 0);  // still open
    OwnedScene wrong;
    EXPECT_NE(scene_load_stream(in, scene_format_of("x.3ds"), wrong.scene), err_ok);
    EXPECT_EQ(wrong->world, nullptr);
    std::fclose(in);

    OwnedScene none;
    EXPECT_EQ(scene_load_stream(nullptr, vrn, none.scene), err_nullptr);
    EXPECT_EQ(scene_load_stream(stdin, nullptr, none.scene), err_badformat);
    EXPECT_EQ(scene_save_stream(stdout, scene_format_of("x.3ds"), scene_.scene), err_badformat);
    EXPECT_EQ(scene_save_stream(nullptr, vrn, scene_.scene), err_nullptr);
    EXPECT_EQ(scene_format_of(nullptr), nullptr);
}

TEST_F(Dispatch, SavingAs3dsIsRefusedWithoutTouchingTheFile) {
    ASSERT_EQ(scene_load(write_temp("saved.3ds", good_).c_str(), scene_.scene), err_ok);
    fs::path out = temp_dir() / "out.3ds";
    EXPECT_EQ(scene_save(out.c_str(), scene_.scene), err_badformat);
    EXPECT_FALSE(fs::exists(out));
    OwnedScene empty;
    EXPECT_EQ(scene_save(out.c_str(), empty.scene), err_notloaded);
    EXPECT_EQ(scene_save(out.c_str(), nullptr), err_notloaded);
}

TEST_F(Dispatch, MotionNeedsAWorldFirst) {
    EXPECT_EQ(scene_load_motion((temp_dir() / "missing.3ds").c_str(), scene_.scene), err_notloaded);
    EXPECT_EQ(scene_load_motion(write_temp("motion.3ds", good_).c_str(), scene_.scene),
              err_notloaded);
    EXPECT_EQ(scene_load_motion("x.3ds", nullptr), err_notloaded);
    EXPECT_EQ(scene_load_world("x.3ds", nullptr), err_nullptr);
}

// A world load starts by clearing the scene, and a missing file leaves it so.
TEST_F(Dispatch, MissingFileLeavesTheSceneCleared) {
    ASSERT_EQ(scene_load(write_temp("before.3ds", good_).c_str(), scene_.scene), err_ok);
    Scene loaded = *scene_.scene;
    scene_.scene->frame = 7;
    EXPECT_EQ(scene_load_world((temp_dir() / "missing.3ds").c_str(), scene_.scene), err_nofile);
    Scene cleared = *scene_.scene;
    *scene_.scene = loaded;  // so that the lists are freed at the end
    EXPECT_EQ(cleared.world, nullptr);
    EXPECT_EQ(cleared.world_tail, nullptr);
    EXPECT_EQ(cleared.keyframer, nullptr);
    EXPECT_EQ(cleared.keyframer_tail, nullptr);
    EXPECT_EQ(cleared.frame, 0);
    EXPECT_EQ(cleared.frame_end, 0);
}

TEST_F(Dispatch, LoadStopsAtAFailingWorld) {
    std::vector<uint8_t> old = good_;
    old[28] = 1;
    EXPECT_EQ(scene_load(write_temp("old.3ds", old).c_str(), scene_.scene), err_badver);
    EXPECT_EQ(scene_.scene->world, nullptr);
    EXPECT_EQ(scene_.scene->keyframer, nullptr);
}

// The target scene is current while it loads; afterwards the scene current
// before is current again, or, when there was none, the target stays.
TEST_F(Dispatch, TheCurrentSceneIsPutBack) {
    std::string good = write_temp("swap.3ds", good_);
    std::vector<uint8_t> broken_bytes = good_;
    broken_bytes[28] = 0;
    std::string broken = write_temp("broken.3ds", broken_bytes);
    Scene* current = nullptr;

    ASSERT_EQ(scene_load(good.c_str(), scene_.scene), err_ok);
    scene_get_current(&current);
    EXPECT_EQ(current, scene_.scene);

    OwnedScene other;
    EXPECT_EQ(scene_load(good.c_str(), other.scene), err_ok);
    scene_get_current(&current);
    EXPECT_EQ(current, scene_.scene);
    scene_free(other.scene);  // a load clears the scene without freeing it
    EXPECT_EQ(scene_load(broken.c_str(), other.scene), err_badver);
    scene_get_current(&current);
    EXPECT_EQ(current, scene_.scene);
    EXPECT_EQ(scene_load_motion(broken.c_str(), scene_.scene), err_badver);
    scene_get_current(&current);
    EXPECT_EQ(current, scene_.scene);
}

TEST_F(Dispatch, AWorldLoadComputesBoundsAndNormalsWhenAsked) {
    scene_init(opt_normals);
    ASSERT_EQ(
        scene_load_world(write_temp("bounds.3ds", writer3ds::write_file(static_scene())).c_str(),
                         scene_.scene),
        err_ok);
    Object* cube = objects(scene_.scene)[0];
    // The cube from (-1, -1, -1) to (1, 1, 1), less the mesh matrix's origin.
    EXPECT_FLOAT_EQ(cube->bbox_min.x, -1.5f);
    EXPECT_FLOAT_EQ(cube->bbox_max.y, 0.5f);
    float length = std::sqrt(cube->faces[0].normal.x * cube->faces[0].normal.x +
                             cube->faces[0].normal.y * cube->faces[0].normal.y +
                             cube->faces[0].normal.z * cube->faces[0].normal.z);
    EXPECT_NEAR(length, 1, 1e-6f);
}

// After a motion load the scene stands at frame 0 with every track
// evaluated: objects have their matrices, the camera its place.
TEST_F(Dispatch, AMotionLoadEvaluatesFrameZero) {
    ASSERT_EQ(scene_load(write_temp("frame0.3ds", good_).c_str(), scene_.scene), err_ok);
    EXPECT_EQ(scene_.scene->frame, 0);
    WorldNode* node;
    scene_find_by_name("Cam1", &node);
    ASSERT_NE(node, nullptr);
    auto* camera = static_cast<Camera*>(node->record);
    EXPECT_EQ(camera->position.y, 10);
    EXPECT_EQ(camera->position.z, -40);
    scene_find_by_name("Tube", &node);
    auto* tube = static_cast<Object*>(node->record);
    EXPECT_FLOAT_EQ(tube->matrix.m[0][0], 1);
    EXPECT_FLOAT_EQ(tube->matrix.m[0][3], -4);
    EXPECT_FLOAT_EQ(tube->matrix.m[2][3], 2);
}

}  // namespace
}  // namespace scene_io_test
