// Our 3DS writer: the chunk lengths it patches in, the layout of the file's
// head that readers check, and lib3ds reading back every part we describe.
#include <gtest/gtest.h>

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tools/writer3ds/writer3ds.h"

namespace {

using namespace writer3ds;

// The top byte is made unsigned before the shift, since as a promoted int a byte of 0x80 or more
// would reach the sign bit. Nothing checks the range, so callers must first know that at + 3 lies
// inside the buffer.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t u16_at(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(ChunkWriter, LengthsCountHeaderDataAndSubChunks) {
    ChunkWriter w;
    w.begin(0x1111);
    w.u8(0xAA);
    w.begin(0x2222);
    w.u16(0xBBCC);
    w.end();
    w.begin(0x3333);
    w.end();
    w.end();
    std::vector<uint8_t> b = w.take();
    // A chunk header takes 6 bytes, a 2-byte id and a 4-byte length. The outer chunk holds its
    // header, one data byte, a sub-chunk of 6 + 2 and an empty one of 6, which makes 21. The size
    // is asserted first because the offsets below are read unchecked.
    ASSERT_EQ(b.size(), 6u + 1 + 8 + 6);
    EXPECT_EQ(u16_at(b, 0), 0x1111);
    EXPECT_EQ(u32_at(b, 2), 21u);
    EXPECT_EQ(b[6], 0xAA);
    EXPECT_EQ(u16_at(b, 7), 0x2222);
    EXPECT_EQ(u32_at(b, 9), 8u);
    EXPECT_EQ(u16_at(b, 13), 0xBBCC);
    // The last sub-chunk starts at 7 + 8 = 15, so its length sits at 17. An empty chunk still
    // counts its own header.
    EXPECT_EQ(u32_at(b, 17), 6u);
}

TEST(ChunkWriter, NumbersAreLittleEndianAndStringsEndInNul) {
    ChunkWriter w;
    w.f32(1.0f);
    w.s16(-2);
    w.str("ab");
    w.vec({0, 0, -1});
    std::vector<uint8_t> b = w.take();
    EXPECT_EQ(u32_at(b, 0), 0x3F800000u);
    EXPECT_EQ(u16_at(b, 4), 0xFFFE);
    // The explicit length 3 keeps the NUL in the expected string; built from the literal alone it
    // would stop at "ab" and the terminator would go untested.
    EXPECT_EQ(std::string(b.begin() + 6, b.begin() + 9), std::string("ab\0", 3));
    // The float, the short and the string take 4 + 2 + 3 = 9 bytes, so the vector's z starts at 9
    // + 8 = 17.
    EXPECT_EQ(u32_at(b, 17), 0xBF800000u);
}

// The mesh version opens the editor chunk so that it lands at offset 28.
TEST(WriteFile, HeadLaidOutAsRealFiles) {
    File file;
    file.version = 3;
    // Differs from the file version above, so that swapping the two would show.
    file.mesh_version = 7;
    Keyframer kf;
    file.keyframer = kf;
    std::vector<uint8_t> b = write_file(file);
    EXPECT_EQ(u16_at(b, 0), chunk_main);
    EXPECT_EQ(u32_at(b, 2), b.size());
    EXPECT_EQ(u16_at(b, 6), chunk_version);
    // The version chunk's header covers 6 to 11 and its 4 data bytes 12 to 15, which puts the
    // editor chunk at 16 and its first sub-chunk at 22.
    EXPECT_EQ(u32_at(b, 12), 3u);
    EXPECT_EQ(u16_at(b, 16), chunk_editor);
    EXPECT_EQ(u16_at(b, 22), chunk_mesh_version);
    EXPECT_EQ(b[28], 7);
    // The editor and keyframer chunks fill the main chunk after the version.
    size_t editor_end = 16 + u32_at(b, 18);
    // A length includes the chunk's own header, so start plus length is the offset of the next
    // chunk.
    EXPECT_EQ(u16_at(b, editor_end), chunk_keyframer);
    EXPECT_EQ(editor_end + u32_at(b, editor_end + 2), b.size());
}

// ---- read back by lib3ds --------------------------------------------------

File described() {
    // Input of both read-back tests. Many of their expectations repeat these values as literals,
    // so a change here needs the matching change there.
    File file;
    Material m;
    m.name = "Paint";
    m.ambient = {0.2f, 0.4f, 0.6f};
    // 0.5 lies between the bytes 127 and 128 of 255, so this colour cannot come back exactly.
    m.diffuse = {1, 0.5f, 0};
    m.specular = {1, 1, 1};
    m.shininess = 30;
    m.shin_strength = 45;
    m.transparency = 20;
    m.shading = shading_metal;
    m.two_sided = true;
    m.texture = TextureMap{"PAINT.GIF", 80, 0x1, 2, 3, 0.25f, 0.5f, 45};
    file.materials.push_back(m);

    Mesh mesh;
    mesh.name = "Plate";
    mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    mesh.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh.matrix = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    mesh.faces = {{0, 1, 2, 0x7}, {0, 2, 3, 0x18}};
    // Only face 1 is in the group; face 0 stays without a material, which the read-back checks
    // too.
    mesh.groups = {{"Paint", {1}}};
    mesh.smoothing = true;
    file.meshes.push_back(mesh);

    file.cameras.push_back({"Eye", {0, -10, 5}, {0, 0, 0}, 15, 48.989795f});
    Light spot;
    spot.name = "Beam";
    spot.position = {5, 5, 5};
    spot.color = {0.5f, 0.25f, 1};
    spot.spot = true;
    spot.target = {1, 1, 0};
    spot.hotspot = 30;
    spot.falloff = 45;
    file.lights.push_back(spot);

    Keyframer kf;
    kf.scene_name = "TEST";
    kf.length = 50;
    kf.start = 5;
    kf.end = 45;
    // The second value is the id by which the tests look nodes up, the sixth the parent's id, with
    // -1 for a node without a parent.
    Node dummy{node_object, 0, "$$$DUMMY", 0, 0, -1, "Holder", Vec3{}, {}};
    dummy.tracks.push_back({track_position, 0, {position_key(0, {1, 2, 3})}});
    Node plate{node_object, 1, "Plate", node_hidden, 0, 0, "", Vec3{0.5f, 0.25f, 0}, {}};
    // Only the tension and one ease are set on this key, so that a value landing in the wrong
    // spline field can be noticed.
    Key eased = position_key(10, {4, 5, 6});
    eased.tension = 0.5f;
    eased.ease_from = 0.25f;
    plate.tracks.push_back({track_position, 0, {position_key(0, {0, 0, 0}), eased}});
    plate.tracks.push_back(
        {track_rotation, 3, {rotation_key(0, 0.5f, {0, 0, 1}), rotation_key(20, 1, {0, 0, 1})}});
    plate.tracks.push_back({track_scale, 0, {position_key(0, {1, 1, 1})}});
    plate.tracks.push_back({track_morph, 0, {morph_key(0, "Plate")}});
    plate.tracks.push_back({track_hide, 0, {hide_key(10), hide_key(20)}});
    Node eye{node_camera, 2, "Eye", 0, 0, -1, "", {}, {}};
    eye.tracks.push_back({track_fov, 0, {scalar_key(0, 60), scalar_key(40, 30)}});
    eye.tracks.push_back({track_roll, 0, {scalar_key(0, 15)}});
    // Shares its name with the camera node; the ids 2 and 3 tell the two apart.
    Node eye_target{node_camera_target, 3, "Eye", 0, 0, -1, "", {}, {}};
    eye_target.tracks.push_back({track_position, 0, {position_key(0, {0, 0, 0})}});
    Node beam{node_spot, 4, "Beam", 0, 0, -1, "", {}, {}};
    beam.tracks.push_back({track_color, 0, {color_key(0, {0.5f, 0.25f, 1})}});
    Node ambient{node_ambient, 5, "$AMBIENT$", 0, 0, -1, "", {}, {}};
    ambient.tracks.push_back({track_color, 0, {color_key(0, {0.1f, 0.2f, 0.3f})}});
    kf.nodes = {dummy, plate, eye, eye_target, beam, ambient};
    file.keyframer = kf;
    return file;
}

struct Read {
    std::unique_ptr<Lib3dsFile, decltype(&lib3ds_file_free)> file{nullptr, lib3ds_file_free};
    explicit Read(const File& f) {
        // The process id keeps test programs running side by side from overwriting each other's
        // file. Within one process the name repeats, which works because the file is removed
        // before the constructor ends.
        auto path = std::filesystem::temp_directory_path() /
                    ("writer3ds_test_" + std::to_string(getpid()) + ".3ds");
        std::vector<uint8_t> bytes = write_file(f);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before lib3ds opens the path. A named stream would still be open then, perhaps with
        // bytes unwritten.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // A failed load leaves the pointer null, so each test asserts on it before going on.
        file.reset(lib3ds_file_load(path.c_str()));
        std::filesystem::remove(path);
    }
};

// The tolerance is absolute and applies to each channel; 0 demands equal values.
void expect_rgb(const float* theirs, Rgb ours, float tol) {
    EXPECT_NEAR(theirs[0], ours.r, tol);
    EXPECT_NEAR(theirs[1], ours.g, tol);
    EXPECT_NEAR(theirs[2], ours.b, tol);
}

TEST(WriteFile, Lib3dsReadsTheWorldWeDescribe) {
    File f = described();
    Read read(f);
    ASSERT_NE(read.file, nullptr);
    Lib3dsFile* file = read.file.get();
    // The description leaves the mesh version unset, so this is the default.
    EXPECT_EQ(file->mesh_version, 3u);

    Lib3dsMaterial* m = lib3ds_file_material_by_name(file, "Paint");
    ASSERT_NE(m, nullptr);
    // Colours go through bytes.
    expect_rgb(m->ambient, f.materials[0].ambient, 0.5f / 255 + 1e-6f);
    // Rounding to the nearest byte is off by at most half a step, 0.5 / 255 or about 0.002; the
    // small extra allows for float rounding.
    expect_rgb(m->diffuse, f.materials[0].diffuse, 0.5f / 255 + 1e-6f);
    // We describe percentages, lib3ds returns fractions: 30 becomes 0.3.
    EXPECT_FLOAT_EQ(m->shininess, 0.3f);
    EXPECT_FLOAT_EQ(m->shin_strength, 0.45f);
    EXPECT_FLOAT_EQ(m->transparency, 0.2f);
    EXPECT_EQ(m->shading, shading_metal);
    EXPECT_TRUE(m->two_sided);
    EXPECT_STREQ(m->texture1_map.name, "PAINT.GIF");
    EXPECT_FLOAT_EQ(m->texture1_map.percent, 0.8f);
    EXPECT_EQ(m->texture1_map.flags, 0x1u);
    EXPECT_EQ(m->texture1_map.scale[0], 2);
    EXPECT_EQ(m->texture1_map.scale[1], 3);
    EXPECT_EQ(m->texture1_map.offset[0], 0.25f);
    EXPECT_EQ(m->texture1_map.offset[1], 0.5f);
    EXPECT_EQ(m->texture1_map.rotation, 45);

    Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file, "Plate");
    ASSERT_NE(mesh, nullptr);
    // The counts are asserted because the loop and the face checks index lib3ds's arrays by them.
    ASSERT_EQ(mesh->points, 4u);
    ASSERT_EQ(mesh->texels, 4u);
    ASSERT_EQ(mesh->faces, 2u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh->pointL[i].pos[0], f.meshes[0].vertices[i].x);
        EXPECT_EQ(mesh->pointL[i].pos[1], f.meshes[0].vertices[i].y);
        EXPECT_EQ(mesh->texelL[i][0], f.meshes[0].uv[i][0]);
        EXPECT_EQ(mesh->texelL[i][1], f.meshes[0].uv[i][1]);
    }
    // The two mirrored cells hold 1 and -1, so a transposed matrix would fail. The fourth row is
    // the translation.
    EXPECT_EQ(mesh->matrix[0][1], 1);
    EXPECT_EQ(mesh->matrix[1][0], -1);
    EXPECT_EQ(mesh->matrix[3][2], 3);
    EXPECT_EQ(mesh->faceL[1].points[2], 3);
    EXPECT_EQ(mesh->faceL[1].flags, 0x18);
    EXPECT_STREQ(mesh->faceL[0].material, "");
    EXPECT_STREQ(mesh->faceL[1].material, "Paint");
    EXPECT_EQ(mesh->faceL[1].smoothing, 1u);

    Lib3dsCamera* eye = lib3ds_file_camera_by_name(file, "Eye");
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->position[1], -10);
    EXPECT_EQ(eye->roll, 15);
    EXPECT_NEAR(eye->fov, 48.9898f, 1e-3f);
    Lib3dsLight* beam = lib3ds_file_light_by_name(file, "Beam");
    ASSERT_NE(beam, nullptr);
    EXPECT_TRUE(beam->spot_light);
    EXPECT_EQ(beam->spot[0], 1);
    EXPECT_EQ(beam->hot_spot, 30);
    EXPECT_EQ(beam->fall_off, 45);
    // No tolerance here, unlike the material colours: a trip through bytes would turn 0.5 into
    // 127/255 or 128/255.
    expect_rgb(beam->color, f.lights[0].color, 0);
}

TEST(WriteFile, Lib3dsReadsTheKeyframerWeDescribe) {
    // The description is a temporary that is gone after this line; Read keeps only what lib3ds
    // loaded.
    Read read(described());
    ASSERT_NE(read.file, nullptr);
    Lib3dsFile* file = read.file.get();
    EXPECT_EQ(file->keyf_revision, 5);
    EXPECT_STREQ(file->name, "TEST");
    EXPECT_EQ(file->frames, 50);
    EXPECT_EQ(file->segment_from, 5);
    EXPECT_EQ(file->segment_to, 45);

    Lib3dsNode* dummy = lib3ds_file_node_by_id(file, 0);
    ASSERT_NE(dummy, nullptr);
    EXPECT_STREQ(dummy->name, "$$$DUMMY");
    EXPECT_STREQ(dummy->data.object.instance, "Holder");
    EXPECT_EQ(dummy->data.object.pos_track.keyL->value[2], 3);

    Lib3dsNode* plate = lib3ds_file_node_by_id(file, 1);
    ASSERT_NE(plate, nullptr);
    // The file names the parent by id 0, and lib3ds resolves that to a pointer to the node itself.
    EXPECT_EQ(plate->parent, dummy);
    EXPECT_EQ(plate->flags1, node_hidden);
    EXPECT_EQ(plate->data.object.pivot[0], 0.5f);
    // Keys form a linked list in frame order: the head is the key at frame 0, the next one the
    // eased key at frame 10.
    Lib3dsLin3Key* second = plate->data.object.pos_track.keyL->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->tcb.frame, 10);
    EXPECT_EQ(second->tcb.tens, 0.5f);
    EXPECT_EQ(second->tcb.ease_from, 0.25f);
    // Left unset in the description, so it must stay 0 beside the fields that were set.
    EXPECT_EQ(second->tcb.cont, 0);
    EXPECT_EQ(second->value[1], 5);
    Lib3dsQuatKey* turn = plate->data.object.rot_track.keyL;
    ASSERT_NE(turn, nullptr);
    // Only the two low bits, the ones set in the description, are compared.
    EXPECT_EQ(plate->data.object.rot_track.flags & 3, 3u);
    EXPECT_EQ(turn->angle, 0.5f);
    EXPECT_EQ(turn->axis[2], 1);
    EXPECT_EQ(turn->next->tcb.frame, 20);
    ASSERT_NE(plate->data.object.morph_track.keyL, nullptr);
    EXPECT_STREQ(plate->data.object.morph_track.keyL->name, "Plate");
    Lib3dsBoolKey* hide = plate->data.object.hide_track.keyL;
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->tcb.frame, 10);
    ASSERT_NE(hide->next, nullptr);
    EXPECT_EQ(hide->next->tcb.frame, 20);

    Lib3dsNode* eye = lib3ds_file_node_by_id(file, 2);
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->type, LIB3DS_CAMERA_NODE);
    EXPECT_EQ(eye->data.camera.fov_track.keyL->next->value, 30);
    EXPECT_EQ(eye->data.camera.roll_track.keyL->value, 15);
    EXPECT_EQ(lib3ds_file_node_by_id(file, 3)->type, LIB3DS_TARGET_NODE);
    Lib3dsNode* beam = lib3ds_file_node_by_id(file, 4);
    ASSERT_NE(beam, nullptr);
    // Our spot node comes back under lib3ds's general light type.
    EXPECT_EQ(beam->type, LIB3DS_LIGHT_NODE);
    EXPECT_EQ(beam->data.light.col_track.keyL->value[1], 0.25f);
    Lib3dsNode* ambient = lib3ds_file_node_by_id(file, 5);
    ASSERT_NE(ambient, nullptr);
    EXPECT_EQ(ambient->type, LIB3DS_AMBIENT_NODE);
    // Compared exactly although 0.3 has no exact binary form: the same float is expected back.
    EXPECT_EQ(ambient->data.ambient.col_track.keyL->value[2], 0.3f);
}

}  // namespace
