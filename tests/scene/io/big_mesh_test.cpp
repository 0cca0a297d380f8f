// Meshes from a few faces up to the 3DS limit of 65535: every vertex and face
// arrives whole through the 3DS reader and through a native-format copy, and
// the arrays go back with free() whichever way the loader laid them out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/scene/io/raw_files.h"
#include "tests/scene/io/scene_files.h"

namespace scene_io_test {
namespace {

struct MeshSize {
    const char* name;
    int vertices, faces;
};
void PrintTo(const MeshSize& m, std::ostream* os) { *os << m.name; }

// Sizes on either side of where the loader's arrays leave the heap's small
// blocks and where they fill huge pages (56 bytes a vertex, 80 a face).
const MeshSize sizes[] = {
    {"Tiny", 3, 1},
    {"Medium", 4000, 2000},
    {"UnderOneHugePage", 12000, 8000},
    {"OneHugePageAndABit", 40000, 27000},
    {"Limit", 65535, 65535},
};

// Vertex i at (i, 2i, 3i) in the file's axes; face j joins j, j + 1 and j + 7.
std::vector<uint8_t> mesh_file(const MeshSize& m) {
    std::vector<writer3ds::Vec3> vertices;
    for (int i = 0; i < m.vertices; ++i) {
        float f = static_cast<float>(i);
        vertices.push_back({f, 2 * f, 3 * f});
    }
    std::vector<RawFace> faces;
    for (int j = 0; j < m.faces; ++j)
        faces.push_back({static_cast<uint16_t>(j % m.vertices),
                         static_cast<uint16_t>((j + 1) % m.vertices),
                         static_cast<uint16_t>((j + 7) % m.vertices), 0});
    return raw_file([&](ChunkWriter& w) { raw_mesh(w, "Mesh", vertices, faces); });
}

void expect_whole(const Scene* scene, const MeshSize& m) {
    std::vector<Object*> found = objects(scene);
    ASSERT_EQ(found.size(), 1u);
    const Object* o = found[0];
    ASSERT_EQ(o->num_vertices, m.vertices);
    ASSERT_EQ(o->num_faces, m.faces);
    int wrong_vertices = 0, wrong_faces = 0;
    for (int i = 0; i < m.vertices; ++i) {
        const Vertex& v = o->vertices[i];
        float f = static_cast<float>(i);
        // The engine's y and z are the file's z and y.
        wrong_vertices += v.pos.x != f || v.pos.y != 3 * f || v.pos.z != 2 * f || v.u != 0 ||
                          v.v != 0 || v.tpos.x != 0 || v.normal.y != 0 || v.tnormal.z != 0;
    }
    for (int j = 0; j < m.faces; ++j) {
        const Face& f = o->faces[j];
        wrong_faces += f.a != j % m.vertices || f.b != (j + 1) % m.vertices ||
                       f.c != (j + 7) % m.vertices || f.pa != o->vertices + f.a ||
                       f.pb != o->vertices + f.b || f.pc != o->vertices + f.c || f.flags != 0 ||
                       f.mat != nullptr || f.normal.x != 0 || f.tnormal.y != 0;
    }
    EXPECT_EQ(wrong_vertices, 0);
    EXPECT_EQ(wrong_faces, 0);
}

class BigMesh : public testing::TestWithParam<MeshSize> {
protected:
    void SetUp() override { scene_init(0); }
    void TearDown() override { scene_done(); }
};

TEST_P(BigMesh, ArrivesWholeFromBothFormatsAndIsFreed) {
    const MeshSize& m = GetParam();
    const std::string original = write_temp(std::string("big_") + m.name + ".3ds", mesh_file(m));
    const std::string copy = (temp_dir() / (std::string("big_") + m.name + ".vrn")).string();
    {
        OwnedScene scene;
        ASSERT_EQ(scene_load_world(original.c_str(), scene.scene), err_ok);
        expect_whole(scene.scene, m);
        ASSERT_EQ(scene_save(copy.c_str(), scene.scene), err_ok);
    }
    OwnedScene scene;
    ASSERT_EQ(scene_load_world(copy.c_str(), scene.scene), err_ok);
    expect_whole(scene.scene, m);
    // The meshes alone first, as a program that keeps only the records does.
    scene_set_current(scene.scene);
    EXPECT_EQ(scene_free_mesh(scene.scene), err_ok);
    EXPECT_EQ(objects(scene.scene)[0]->vertices, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BigMesh, testing::ValuesIn(sizes),
                         [](const testing::TestParamInfo<MeshSize>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace scene_io_test
