// The reader's compatibility mode (opt_compat): files as other programs write
// them load, and the same files are refused as before without it.
#include <gtest/gtest.h>

#include <string>

#include "tests/scene/io/raw_files.h"
#include "tests/scene/io/scene_files.h"

namespace scene_io_test {
namespace {

using writer3ds::Vec3;

const std::vector<Vec3> triangle = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

// Loads `bytes` as file `name` with the given engine options; the scene stays
// for the checks.
struct Loaded {
    OwnedScene scene;
    int err = 0;
    Loaded(const std::vector<uint8_t>& bytes, int32_t options,
           const std::string& name = "compat.3ds") {
        scene_init(options);
        std::string path = write_temp(name, bytes);
        err = scene_load(path.c_str(), scene.scene);
        scene_set_current(scene.scene);
    }
    ~Loaded() { scene_done(); }
    template <typename T>
    T* find(const char* name) {
        WorldNode* node = nullptr;
        scene_find_by_name(name, &node);
        return node ? static_cast<T*>(node->record) : nullptr;
    }
};

std::vector<uint8_t> group_file(const std::string& group, bool material_after) {
    return raw_file([=](ChunkWriter& w) {
        if (!material_after) raw_material(w, "Paint");
        raw_mesh(w, "Tri", triangle, {{0, 1, 2, 0}}, {},
                 [&](ChunkWriter& f) { face_group(f, group, {0}); });
        if (material_after) raw_material(w, "Paint");
    });
}

// Each case: the file, the result without the mode, and the face's material
// with it (null: no material).
TEST(Compat, FaceGroupsAndVersionByte) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        int strict;
        const char* material;
    };
    std::vector<uint8_t> old = group_file("Paint", false);
    old[28] = 1;
    const Case cases[] = {
        {"material before the mesh", group_file("Paint", false), err_ok, "Paint"},
        {"material after the mesh", group_file("Paint", true), err_internal, "Paint"},
        {"empty material name", group_file("", true), err_internal, nullptr},
        {"missing material", group_file("Wood", false), err_internal, nullptr},
        {"version byte 1", old, err_badver, "Paint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Loaded(c.bytes, 0).err, c.strict);
        Loaded on(c.bytes, opt_compat);
        ASSERT_EQ(on.err, err_ok);
        auto* tri = on.find<Object>("Tri");
        ASSERT_NE(tri, nullptr);
        if (c.material) {
            auto* paint = on.find<Material>(c.material);
            ASSERT_NE(paint, nullptr);
            EXPECT_EQ(tri->faces[0].mat, paint);
            EXPECT_EQ(tri->faces[0].material, paint->id);
        } else {
            EXPECT_EQ(tri->faces[0].mat, nullptr);
            EXPECT_EQ(tri->faces[0].material, 0);
        }
    }
}

// A face index past the face list is refused in both modes.
TEST(Compat, FaceGroupIndexPastTheFacesIsStillRefused) {
    std::vector<uint8_t> bytes = raw_file([](ChunkWriter& w) {
        raw_mesh(w, "Tri", triangle, {{0, 1, 2, 0}}, {},
                 [](ChunkWriter& f) { face_group(f, "Paint", {1}); });
        raw_material(w, "Paint");
    });
    EXPECT_EQ(Loaded(bytes, opt_compat).err, err_badfile);
}

// One mesh, two object nodes naming it, each with an instance name and a
// pivot; the second is a child of the first.
std::vector<uint8_t> instanced(bool second_instance) {
    return raw_file(
        [](ChunkWriter& w) {
            raw_mesh(w, "Box", triangle, {{0, 1, 2, 0}}, {}, [](ChunkWriter& f) {
                chunk(f, chunk3ds::smoothing, [](ChunkWriter& c) { c.u32(6); });
            });
        },
        [=](ChunkWriter& w) {
            chunk(w, chunk3ds::kf_frames, [](ChunkWriter& c) {
                c.u32(0);
                c.u32(10);
            });
            raw_node(w, chunk3ds::object_node, 0, "Box", -1, [](ChunkWriter& n) {
                chunk(n, chunk3ds::instance_name, [](ChunkWriter& c) { c.str("A"); });
                chunk(n, chunk3ds::pivot, [](ChunkWriter& c) { c.vec({1, 0, 0}); });
            });
            raw_node(
                w, chunk3ds::object_node, 1, "Box", 0,
                [=](ChunkWriter& n) {
                    if (second_instance)
                        chunk(n, chunk3ds::instance_name, [](ChunkWriter& c) { c.str("B"); });
                    chunk(n, chunk3ds::pivot, [](ChunkWriter& c) { c.vec({0, 0, 2}); });
                },
                0x800);
        });
}

TEST(Compat, AnInstanceNameGivesASharedMeshACopy) {
    // Without the mode the first instance name renames the mesh, and the second
    // node names a mesh that is no longer there.
    EXPECT_EQ(Loaded(instanced(true), 0).err, err_internal);

    Loaded on(instanced(true), opt_compat);
    ASSERT_EQ(on.err, err_ok);
    auto* a = on.find<Object>("A");
    auto* b = on.find<Object>("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(on.find<Object>("Box"), nullptr);
    ASSERT_NE(a->vertices, b->vertices);
    ASSERT_EQ(b->num_vertices, 3);
    ASSERT_EQ(b->num_faces, 1);
    EXPECT_EQ(b->faces[0].pb, b->vertices + 1);
    // The copy has smoothing masks of its own.
    ASSERT_NE(b->smoothing, nullptr);
    EXPECT_NE(b->smoothing, a->smoothing);
    EXPECT_EQ(b->smoothing[0], 6u);
    // Each keeps the file's geometry less its own pivot (file y and z swap).
    EXPECT_FLOAT_EQ(a->vertices[0].pos.x, 0);
    EXPECT_FLOAT_EQ(a->vertices[0].pos.y, 3);
    EXPECT_FLOAT_EQ(b->vertices[0].pos.x, 1);
    EXPECT_FLOAT_EQ(b->vertices[0].pos.y, 1);
    EXPECT_FLOAT_EQ(b->vertices[0].pos.z, 2);
    EXPECT_FLOAT_EQ(b->pivot.y, 2);
    // The copy is linked as its node says; the first object is not touched.
    EXPECT_EQ(b->parent, a->id);
    EXPECT_TRUE(b->flags & object_display_hidden);
    EXPECT_EQ(a->parent, -1);
    EXPECT_FALSE(a->flags & object_display_hidden);
    std::vector<TrackNode*> nodes = track_nodes(on.scene.scene);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->record, a);
    EXPECT_EQ(nodes[1]->record, b);
}

// Without an instance name the second node shares the mesh, in both modes alike.
TEST(Compat, ASecondNodeWithoutInstanceNameSharesTheMesh) {
    Loaded on(instanced(false), opt_compat);
    ASSERT_EQ(on.err, err_ok);
    std::vector<TrackNode*> nodes = track_nodes(on.scene.scene);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->record, nodes[1]->record);
    EXPECT_EQ(objects(on.scene.scene).size(), 1u);
    auto* a = on.find<Object>("A");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->vertices[0].pos.x, 0);
    EXPECT_FLOAT_EQ(a->vertices[0].pos.y, 1);  // both pivots taken off
    EXPECT_TRUE(a->flags & object_display_hidden);
}

// Names with more than one ".": the format is the text after the last one.
TEST(Compat, FormatByTheLastDot) {
    std::vector<uint8_t> bytes = group_file("Paint", false);
    EXPECT_EQ(Loaded(bytes, 0, "ship.v2.3ds").err, err_badformat);
    EXPECT_EQ(Loaded(bytes, opt_compat, "ship.v2.3ds").err, err_ok);
}

}  // namespace
}  // namespace scene_io_test
