// The native scene format: the saver's layout field by field, the loaders
// reading it back, the format's edge cases and the saver's failures. Malformed
// files are in the fuzz corpus (vrn_corpus_test.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene/io/vrn.h"
#include "tests/scene/io/scene_files.h"
#include "tests/scene/io/vrn_bytes.h"
#include "tests/scene/scene_builders.h"
#include "tests/support/files.h"

namespace scene_io_test {
namespace {

namespace fs = std::filesystem;
using scene_test::new_camera;
using scene_test::new_int_track;
using scene_test::new_light;
using scene_test::new_object;
using scene_test::new_record;
using scene_test::new_track;

// Chunk ids of a native file, in file order (the walk of the format itself).
std::vector<uint16_t> chunk_ids(const std::vector<uint8_t>& file) {
    std::vector<uint16_t> ids;
    size_t pos = 12;
    while (pos + 6 <= file.size()) {
        ids.push_back(static_cast<uint16_t>(file[pos] | file[pos + 1] << 8));
        uint32_t length = file[pos + 2] | file[pos + 3] << 8 | file[pos + 4] << 16 |
                          static_cast<uint32_t>(file[pos + 5]) << 24;
        pos += 6 + length;
    }
    return ids;
}

// A scene built through the engine's interface, current while the test runs.
class VrnTest : public testing::Test {
protected:
    void SetUp() override {
        scene_init(0);
        scene_set_current(built_.scene);
    }
    void TearDown() override { scene_done(); }

    std::string save(const std::string& name) {
        std::string path = (temp_dir() / name).string();
        EXPECT_EQ(scene_save(path.c_str(), built_.scene), err_ok);
        return path;
    }

    OwnedScene built_;
};

// ---- layout ---------------------------------------------------------------

// One record of every kind and a node of the kinds whose tracks differ in form;
// a material after the mesh that uses it; a dummy without a name; an ambient
// node without a record.
class LayoutTest : public VrnTest {
protected:
    void SetUp() override {
        VrnTest::SetUp();
        Camera* cam = new_camera("Cam", 0, {1, 2, 3}, {4, 5, 6});
        cam->parent1 = 1;
        cam->parent2 = 2;
        cam->fov = 60;
        cam->roll = 5;
        scene_add_world(world_camera, cam);
        Light* omni = new_light("Omni", 1, light_omni, {7, 8, 9});
        omni->target = {99, 99, 99};  // not an omni light's: not stored
        omni->color = {0.1f, 0.2f, 0.3f};
        scene_add_world(world_light, omni);
        Light* spot = new_light("Spot", 2, light_spot, {1, 1, 1});
        spot->parent1 = 3;
        spot->parent2 = 4;
        spot->target = {2, 2, 2};
        spot->roll = 10;
        spot->hotspot = 20;
        spot->falloff = 30;
        spot->color = {0.4f, 0.5f, 0.6f};
        scene_add_world(world_light, spot);
        tri_ = new_object("Tri", 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        tri_->vertices[1].u = 1;
        tri_->vertices[2].v = 0.5f;
        tri_->faces[0].flags = 1;
        tri_->faces[0].material = 5;
        tri_->flags = object_hidden | object_display_hidden | object_morph;
        tri_->pivot = {0.5f, 0.25f, 0};
        scene_add_world(world_object, tri_);
        dummy_ = new_record<Object>();
        dummy_->id = 1024;
        dummy_->parent = 3;
        dummy_->flags = object_dummy | object_hidden;
        dummy_->pivot = {1, 2, 3};
        scene_add_world(world_object, dummy_);
        Material* mat = new_record<Material>();
        mat->name = scene_strdup("Mat");
        mat->id = 5;
        mat->shading = shading_gouraud;
        mat->flags = material_twosided;
        mat->ambient = {0.1f, 0.1f, 0.1f};
        mat->diffuse = {0.2f, 0.2f, 0.2f};
        mat->specular = {0.3f, 0.3f, 0.3f};
        mat->shininess = 0.5f;
        mat->shin_strength = 0.25f;
        mat->transparency = 0.125f;
        mat->trans_falloff = 1;
        mat->refblur = 2;
        mat->self_illum = 3;
        mat->texture = {scene_strdup("T.GIF"), map_mirror, 2, 3, 0.5f, 0.25f, 45};
        scene_add_world(world_material, mat);
        Ambient* ambient = new_record<Ambient>();
        ambient->name = scene_strdup("$AMBIENT$");
        ambient->id = 1025;
        ambient->color = {0.7f, 0.8f, 0.9f};
        scene_add_world(world_ambient, ambient);

        built_->frame_start = 0;
        built_->frame_end = 100;
        Track** b = scene_test::add_node(node_camera, 0, -1, cam);
        b[slot_position] = new_track(0, {{0, 1, 2, 3, 0, 0.5f}});
        b[slot_camera_roll] = new_track(0, {});  // no keys: stored as none
        scene_test::add_node(node_object, 1, -1, dummy_);
        b = scene_test::add_node(node_object, 2, 1, tri_);
        b[slot_position] =
            new_track(track_repeat, {{0, 1, 2, 3, 0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, {50, 4, 5, 6}});
        b[slot_object_rotation] = scene_test::new_rotation_track(0, {{0, 1.5f, 0, 1, 0}});
        b[slot_object_morph] = new_int_track(0, {{10, 3}});
        b[slot_object_hide] = new_int_track(track_loop, {{20, 1}, {30, 0}});
        scene_test::add_node(node_ambient, 3, -1, nullptr)[slot_ambient_color] =
            new_track(0, {{0, 0.7f, 0.8f, 0.9f}});
    }

    // The file the scene above must give, from the format's layout.
    static std::vector<uint8_t> expected_file() {
        VrnBytes f;
        f.header(3);
        f.chunk(0x300, VrnBytes().name("Cam").ints({0, 1, 2}).floats({1, 2, 3, 4, 5, 6, 60, 5}));
        f.chunk(0x301,
                VrnBytes().name("Omni").ints({1, -1, -1, 1}).floats({7, 8, 9, 0.1f, 0.2f, 0.3f}));
        f.chunk(0x301, VrnBytes()
                           .name("Spot")
                           .ints({2, 3, 4, 2})
                           .floats({1, 1, 1, 2, 2, 2, 10, 20, 30, 0.4f, 0.5f, 0.6f}));
        // Written without the hidden and morph bits.
        f.chunk(0x302, VrnBytes()
                           .name("Tri")
                           .ints({3, -1, 3, 1, object_display_hidden})
                           .floats({0.5f, 0.25f, 0})
                           .floats({0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0.5f})
                           .ints({0, 1, 2, 1, 5}));
        f.chunk(0x302, VrnBytes().name("").ints({1024, 3, 0, 0, object_dummy}).floats({1, 2, 3}));
        f.chunk(0x303, VrnBytes()
                           .name("Mat")
                           .ints({5, shading_gouraud, material_twosided})
                           .floats({0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3f})
                           .floats({0.5f, 0.25f, 0.125f, 1, 2, 3})
                           .name("T.GIF")
                           .i32(map_mirror)
                           .floats({2, 3, 0.5f, 0.25f, 45})
                           .name("")
                           .i32(0)
                           .floats({0, 0, 0, 0, 0})
                           .name("")
                           .i32(0)
                           .floats({0, 0, 0, 0, 0}));
        f.chunk(0x304, VrnBytes().name("$AMBIENT$").i32(1025).floats({0.7f, 0.8f, 0.9f}));
        f.chunk(0x200, VrnBytes().floats({0, 100}));
        // Keys: frame, value, then tension, bias, continuity, ease to, ease from.
        f.chunk(0x400, VrnBytes()
                           .ints({0, -1, 0})
                           .ints({1, 0})
                           .floats({0, 1, 2, 3, 0.5f, 0, 0, 0, 0})
                           .i32(0)
                           .i32(0));
        f.chunk(0x405, VrnBytes().ints({1, -1, 1024}).ints({0, 0, 0, 0, 0}));
        f.chunk(0x405, VrnBytes()
                           .ints({2, 1, 3})
                           .ints({2, track_repeat})
                           .floats({0, 1, 2, 3, 0.1f, 0.3f, 0.2f, 0.4f, 0.5f})
                           .floats({50, 4, 5, 6, 0, 0, 0, 0, 0})
                           .i32(0)
                           .ints({1, 0})
                           .floats({0, 1.5f, 0, 1, 0, 0, 0, 0, 0, 0})
                           .ints({1, 0})
                           .f32(10)
                           .i32(3)
                           .ints({2, track_loop})
                           .f32(20)
                           .i32(1)
                           .f32(30)
                           .i32(0));
        f.chunk(
            0x406,
            VrnBytes().ints({3, -1, -1}).ints({1, 0}).floats({0, 0.7f, 0.8f, 0.9f, 0, 0, 0, 0, 0}));
        return f.bytes();
    }

    Object* tri_ = nullptr;
    Object* dummy_ = nullptr;
};

TEST_F(LayoutTest, SaverWritesEveryFieldInLayoutOrder) {
    EXPECT_EQ(read_bytes(save("layout.vrn")), expected_file());
}

TEST_F(LayoutTest, LoadersReadEveryFieldBack) {
    OwnedScene loaded;
    ASSERT_EQ(scene_load(write_temp("layout.vrn", expected_file()).c_str(), loaded.scene), err_ok);
    std::vector<uint32_t> types;
    for (WorldNode* n = loaded->world; n; n = n->next) types.push_back(n->type);
    EXPECT_EQ(types, (std::vector<uint32_t>{world_camera, world_light, world_light, world_object,
                                            world_object, world_material, world_ambient}));

    auto lights = records<Light>(loaded.scene, world_light);
    EXPECT_EQ(lights[0]->target.x, 0);  // an omni light's target is not stored
    EXPECT_EQ(lights[1]->falloff, 30);
    EXPECT_EQ(lights[1]->color.b, 0.6f);

    auto objs = objects(loaded.scene);
    Object* tri = objs[0];
    EXPECT_STREQ(tri->name, "Tri");
    EXPECT_EQ(tri->vertices[2].v, 0.5f);
    EXPECT_EQ(tri->faces[0].pc, &tri->vertices[2]);
    // The material comes after the mesh in the file, and is found all the same.
    Material* mat = records<Material>(loaded.scene, world_material)[0];
    EXPECT_EQ(tri->faces[0].mat, mat);
    EXPECT_STREQ(mat->texture.filename, "T.GIF");
    EXPECT_EQ(mat->bump.filename, nullptr);  // stored as empty: no map
    Object* dummy = objs[1];
    EXPECT_EQ(dummy->name, nullptr);
    EXPECT_EQ(dummy->vertices, nullptr);
    EXPECT_EQ(dummy->faces, nullptr);
    EXPECT_EQ(dummy->num_vertices, 0);
    EXPECT_EQ(dummy->parent, 3);

    auto nodes = track_nodes(loaded.scene);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0]->tracks[slot_camera_roll], nullptr);  // stored with no keys
    EXPECT_EQ(nodes[2]->record, tri);
    EXPECT_EQ(nodes[2]->parent, nodes[1]);
    EXPECT_EQ(nodes[1]->record, dummy);
    EXPECT_EQ(nodes[3]->record, nullptr);
    Track* hide = nodes[2]->tracks[slot_object_hide];
    EXPECT_EQ(hide->flags, track_loop);
    EXPECT_EQ(key_get_int(hide->keys->next), 0);
    EXPECT_EQ(key_get_int(nodes[2]->tracks[slot_object_morph]->keys), 3);
    // Vector tracks are set up: the two-key rule gives the first key its
    // outgoing tangent.
    Key* k0 = nodes[2]->tracks[slot_position]->keys;
    EXPECT_EQ(k0->continuity, 0.2f);
    EXPECT_EQ(k0->bias, 0.3f);
    EXPECT_NEAR(k0->dd[0], 3 * 0.9f, 1e-6);
}

// scene_free_mesh takes the arrays and keeps the counts; the saver writes the
// counts of what it writes, or the file would promise vertices it lacks.
TEST_F(VrnTest, ObjectWithoutArraysIsSavedWithoutGeometry) {
    Object* o = new_object("Freed", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    scene_add_world(world_object, o);
    ASSERT_EQ(scene_free_mesh(built_.scene), err_ok);
    OwnedScene loaded;
    ASSERT_EQ(scene_load_world(save("freed.vrn").c_str(), loaded.scene), err_ok);
    EXPECT_EQ(objects(loaded.scene)[0]->num_vertices, 0);
    EXPECT_EQ(objects(loaded.scene)[0]->num_faces, 0);
}

// ---- edge cases -----------------------------------------------------------

TEST_F(VrnTest, SceneWithoutKeyframerHasFlagsOneAndNoFramesChunk) {
    scene_add_world(world_camera, new_camera("Cam", 0, {0, 0, 0}, {0, 0, 1}));
    std::vector<uint8_t> file = read_bytes(save("world.vrn"));
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 12),
              (std::vector<uint8_t>{'V', 'N', 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(chunk_ids(file), std::vector<uint16_t>{0x300});
    OwnedScene loaded;
    EXPECT_EQ(scene_load(write_temp("world.vrn", file).c_str(), loaded.scene), err_ok);
    EXPECT_EQ(loaded->keyframer, nullptr);
}

std::vector<uint8_t> one_object_node(std::initializer_list<float> frames) {
    VrnBytes keys;
    for (float frame : frames) keys.f32(frame).floats({1, 2, 3, 0, 0, 0, 0, 0});
    VrnBytes f;
    f.header(3).chunk(0x302, object_body("Box", 0, 0, {}, {}));
    f.chunk(0x405, VrnBytes()
                       .ints({0, -1, 0})
                       .ints({static_cast<int32_t>(frames.size()), 0})
                       .raw(keys.bytes())
                       .ints({0, 0, 0, 0}));
    return f.bytes();
}

TEST_F(VrnTest, KeyFramesAreCutToWholeNumbers) {
    OwnedScene loaded;
    ASSERT_EQ(scene_load(write_temp("frames.vrn", one_object_node({12.75f, 30.5f})).c_str(),
                         loaded.scene),
              err_ok);
    Track* position = track_nodes(loaded.scene)[0]->tracks[slot_position];
    EXPECT_EQ(position->keys->frame, 12);
    EXPECT_EQ(position->keys->next->frame, 30);
    EXPECT_EQ(position->frames, 30);
}

// Rotation keys come back with the orientations and control quaternions the
// 3DS reader gives the same keys, so they animate as before; 7 radians between
// the last two keys make an extra turn.
TEST_F(VrnTest, RotationTracksAreRebuiltAsTheKeyframerReaderBuildsThem) {
    scene_test::TrackPtr reference(scene_test::new_rotation_track(
        0, {{0, 0.5f, 0, 1, 0}, {10, 0.5f, 1, 0, 0, 0.3f}, {20, 7, 0, 0.6f, 0.8f, 0, 0.2f}}));
    VrnBytes keys;
    for (Key* k = reference->keys; k; k = k->next)
        keys.floats({k->frame, k->val[0], k->val[1], k->val[2], k->val[3], k->tension, k->bias,
                     k->continuity, k->ease_to, k->ease_from});
    VrnBytes f;
    f.header(3).chunk(0x302, object_body("Box", 0, 0, {}, {}));
    f.chunk(0x405, VrnBytes().ints({0, -1, 0, 0, 0, 3, 0}).raw(keys.bytes()).ints({0, 0}));
    OwnedScene loaded;
    ASSERT_EQ(scene_load(write_temp("rotation.vrn", f.bytes()).c_str(), loaded.scene), err_ok);
    Track* track = track_nodes(loaded.scene)[0]->tracks[slot_object_rotation];
    for (Key *k = track->keys, *r = reference->keys; k || r; k = k->next, r = r->next) {
        ASSERT_TRUE(k && r);
        EXPECT_TRUE(quat_equal(&k->quat, &r->quat));
        EXPECT_TRUE(quat_equal(&k->ctrl_a, &r->ctrl_a));
        EXPECT_TRUE(quat_equal(&k->ctrl_b, &r->ctrl_b));
    }
    for (float frame : {0.0f, 5.0f, 12.5f, 17.0f, 20.0f}) {
        Quaternion ours, theirs;
        ASSERT_EQ(track_eval_rotation(track, frame, &ours), err_ok);
        ASSERT_EQ(track_eval_rotation(reference.get(), frame, &theirs), err_ok);
        EXPECT_TRUE(quat_equal(&ours, &theirs)) << "frame " << frame;
    }
}

// Each loader takes its own chunks wherever they are and skips the others and
// unknown ones by their lengths.
TEST_F(VrnTest, LoadersSkipEachOthersChunks) {
    VrnBytes f;
    f.header(3);
    f.chunk(0x405, VrnBytes().ints({7, -1, 0, 0, 0, 0, 0, 0}));
    f.chunk(0x999, VrnBytes().ints({1, 2, 3}));
    f.chunk(0x302, object_body("Box", 0, 0, {}, {}));
    f.chunk(0x200, VrnBytes().floats({5, 50}));
    f.chunk(0x304, ambient_body("Amb", 1));
    std::string path = write_temp("mixed.vrn", f.bytes());
    OwnedScene loaded;
    ASSERT_EQ(scene_load_world(path.c_str(), loaded.scene), err_ok);
    EXPECT_EQ(loaded->keyframer, nullptr);
    EXPECT_EQ(loaded->frame_end, 0);
    ASSERT_EQ(loaded->world->next->type, world_ambient);
    EXPECT_EQ(loaded->world->next->next, nullptr);
    ASSERT_EQ(scene_load_motion(path.c_str(), loaded.scene), err_ok);
    ASSERT_EQ(track_nodes(loaded.scene).size(), 1u);
    EXPECT_EQ(loaded->keyframer->id, 7);
    EXPECT_EQ(loaded->keyframer->record, loaded->world->record);
    EXPECT_EQ(loaded->frame_start, 5);
    EXPECT_EQ(loaded->frame_end, 50);
    EXPECT_EQ(loaded->world->next->next, nullptr);  // the world is not read again
}

// Ids that name nothing, or a record of the wrong kind, give null pointers,
// and nothing that runs over the scene dereferences them.
TEST_F(VrnTest, UnresolvedIdsGiveNullPointersThatNothingFollows) {
    VrnBytes f;
    f.header(3);
    f.chunk(0x300, camera_body("Cam", 4));
    f.chunk(0x302, object_body("Box", 0, 0, {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}},
                               {{0, 1, 2, 0, 42}, {0, 1, 2, 0, 4}}));
    f.chunk(0x200, VrnBytes().floats({0, 10}));
    // An object node bound to the camera's id, one to an id nobody has, and a
    // morph key to a missing object.
    f.chunk(0x405, VrnBytes().ints({0, -1, 4, 0, 0, 0, 1, 0}).f32(0).i32(77).i32(0));
    f.chunk(0x400, VrnBytes().ints({1, -1, 99, 0, 0, 0}));
    OwnedScene loaded;
    scene_init(opt_hierarchy | opt_normals | opt_morph | opt_transform);
    ASSERT_EQ(scene_load(write_temp("dangling.vrn", f.bytes()).c_str(), loaded.scene), err_ok);
    Object* box = objects(loaded.scene)[0];
    EXPECT_EQ(box->faces[0].mat, nullptr);
    EXPECT_EQ(box->faces[1].mat, nullptr);  // id 4 is a camera, no material
    EXPECT_EQ(box->faces[1].material, 4);
    for (TrackNode* node : track_nodes(loaded.scene)) EXPECT_EQ(node->record, nullptr);
    scene_set_current(loaded.scene);
    for (float frame : {0.0f, 5.0f}) {
        ASSERT_EQ(scene_set_frame(frame), err_ok);
        EXPECT_EQ(scene_update(), err_ok);
    }
    testing::internal::CaptureStdout();
    scene_dump_keyframer();
    std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_NE(dump.find("<<object track>> id: 0, name: (none)"), std::string::npos);
    EXPECT_NE(dump.find("morph to: (none)"), std::string::npos);
    EXPECT_NE(dump.find("<<camera source>> id: 1, name: (none)"), std::string::npos);
}

// A node without a record is saved with an id that no record of its kind has,
// even where a record carries -1.
TEST_F(VrnTest, NodeWithoutRecordComesBackWithoutOne) {
    scene_add_world(world_camera, new_camera("Minus", -1, {}, {0, 0, 1}));
    scene_add_world(world_camera, new_camera("Minus2", -2, {}, {0, 0, 1}));
    scene_test::add_node(node_camera, 0, -1, nullptr);
    OwnedScene loaded;
    ASSERT_EQ(scene_load(save("unbound.vrn").c_str(), loaded.scene), err_ok);
    ASSERT_NE(loaded->keyframer, nullptr);
    EXPECT_EQ(loaded->keyframer->record, nullptr);
}

// ---- saving failures ------------------------------------------------------

TEST_F(VrnTest, SaverReportsWritesThatFail) {
    scene_add_world(world_camera, new_camera("Cam", 0, {0, 0, 0}, {0, 0, 1}));
    std::string full = (temp_dir() / "full.vrn").string();
    std::error_code ec;
    fs::remove(full, ec);
    fs::create_symlink("/dev/full", full);
    EXPECT_EQ(scene_save(full.c_str(), built_.scene), err_internal);
}

TEST_F(VrnTest, SaverNeedsACurrentSceneWithAWorld) {
    std::FILE* sink = std::fopen("/dev/null", "wb");
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(vrn::save_vrn(sink), err_notloaded);
    scene_done();
    EXPECT_EQ(vrn::save_vrn(sink), err_internal);
    std::fclose(sink);
}

// A name the loaders would refuse is refused when saving, and nothing is written.
TEST_F(VrnTest, SaverRefusesNamesTheLoadersCannotRead) {
    scene_add_world(world_camera, new_camera(std::string(63, 'a').c_str(), 0, {}, {0, 0, 1}));
    OwnedScene loaded;
    EXPECT_EQ(scene_load(save("long63.vrn").c_str(), loaded.scene), err_ok);
    EXPECT_STREQ(records<Camera>(loaded.scene, world_camera)[0]->name,
                 std::string(63, 'a').c_str());

    scene_add_world(world_camera, new_camera(std::string(64, 'b').c_str(), 1, {}, {0, 0, 1}));
    std::string path = (temp_dir() / "long64.vrn").string();
    EXPECT_EQ(scene_save(path.c_str(), built_.scene), err_badname);
    EXPECT_TRUE(read_bytes(path).empty());
}

}  // namespace
}  // namespace scene_io_test
