// What the export keeps of the modeller's scene: only finite numbers, normals by
// smoothing group, materials and their map transforms as the engine holds them,
// instances with their own motion, names of any bytes, a bounded frame range.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "scene/gltf/gltf_names.h"
#include "tests/gltf/exported_scene.h"
#include "tests/gltf/gltf_scenes.h"

namespace {

using namespace gltf_test;
using nlohmann::json;

// Every number in the JSON is finite (nlohmann writes NaN as null).
void expect_finite_json(const json& j, const std::string& where = "") {
    if (j.is_null()) ADD_FAILURE() << "null at " << where;
    if (j.is_number_float()) EXPECT_TRUE(std::isfinite(j.get<double>())) << where;
    if (j.is_array() || j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it)
            expect_finite_json(*it, where + "/" + (j.is_object() ? it.key() : "[]"));
}

File export_file(const std::string& name, const std::vector<uint8_t>& bytes,
                 GltfOptions options = default_options(), int* code = nullptr) {
    LoadedScene loaded(scene_io_test::write_temp(name + ".3ds", bytes));
    EXPECT_EQ(loaded.code, err_ok);
    return export_glb(options, code);
}

TEST(GltfFinite, NothingNonFiniteReachesTheFile) {
    testing::internal::CaptureStderr();
    File f = export_file("nonfinite", non_finite_file());
    const std::string err = testing::internal::GetCapturedStderr();
    expect_finite_json(f.doc);
    for (size_t a = 0; a < f.doc["accessors"].size(); ++a)
        for (double v : f.accessor(int(a))) ASSERT_TRUE(std::isfinite(v)) << "accessor " << a;
    for (const Channel& c : f.channels)
        for (float v : c.values) ASSERT_TRUE(std::isfinite(v)) << c.path;

    // The NaN corner goes with the 6 faces around it (3 sides, 2 each); the
    // infinite u of the next corner becomes 0.
    const auto& prim = f.doc["meshes"][0]["primitives"][0];
    EXPECT_EQ(f.doc["accessors"][prim["attributes"]["POSITION"].get<int>()]["count"], 7);
    EXPECT_EQ(f.accessor(prim["indices"].get<int>()).size(), 6u * 3);
    EXPECT_EQ(f.accessor(prim["attributes"]["TEXCOORD_0"].get<int>())[0], 0.0);
    // The motion still runs from the first key to the last, past the bad one.
    bool moves = false;
    for (const Channel& c : f.channels)
        moves = moves || (c.path == "translation" && c.times.back() > 3.0f);
    EXPECT_TRUE(moves);
    // One line for the object and one for the camera, each saying what went.
    EXPECT_NE(err.find("object Broken: left out 1 vertex with a non-finite coordinate and the 6 "
                       "faces using them; 1 non-finite mapping coordinate set to 0; 1 key"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("camera Cam: "), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

// The cube's faces in the file's side order: corner normals against each
// face's own (from its corners' positions and winding, in glTF's axes).
struct Shading {
    int vertices = 0;
    std::vector<std::array<double, 3>> face_normals, corner_normals;  // 3 corners per face
};

Shading shading_of(const std::vector<uint32_t>& masks) {
    writer3ds::File file;
    file.materials.push_back({});
    file.materials[0].name = "Plain";
    file.meshes.push_back(cube_mesh("Cube", masks));
    File f = export_file("smooth", writer3ds::write_file(file));
    const auto& prim = f.doc["meshes"][0]["primitives"][0];
    auto pos = f.accessor(prim["attributes"]["POSITION"].get<int>());
    auto nor = f.accessor(prim["attributes"]["NORMAL"].get<int>());
    auto idx = f.accessor(prim["indices"].get<int>());
    Shading s;
    s.vertices = int(pos.size() / 3);
    for (size_t k = 0; k < idx.size(); k += 3) {
        auto p = [&](size_t c, int i) { return pos[size_t(idx[k + c]) * 3 + i]; };
        double e1[3], e2[3];
        for (int i = 0; i < 3; ++i) e1[i] = p(1, i) - p(0, i), e2[i] = p(2, i) - p(0, i);
        std::array<double, 3> n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& x : n) x /= l;
        s.face_normals.push_back(n);
        for (size_t c = 0; c < 3; ++c) {
            const size_t v = size_t(idx[k + c]);
            s.corner_normals.push_back({nor[v * 3], nor[v * 3 + 1], nor[v * 3 + 2]});
        }
    }
    return s;
}

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TEST(GltfSmoothing, NormalsFollowTheGroups) {
    // Group 0 and one group per side: hard edges everywhere, 3 normals a corner.
    std::vector<uint32_t> per_side;
    for (int j = 0; j < 12; ++j) per_side.push_back(1u << (j / 2));
    for (const auto& masks : {std::vector<uint32_t>(12, 0), per_side}) {
        Shading s = shading_of(masks);
        EXPECT_GE(s.vertices, 24);
        for (size_t c = 0; c < s.corner_normals.size(); ++c)
            EXPECT_GT(dot(s.corner_normals[c], s.face_normals[c / 3]), 0.9999) << "corner " << c;
    }
    EXPECT_EQ(shading_of(per_side).vertices, 24);
    // One group: 8 corners, each normal leaning between the sides around it.
    Shading round = shading_of(std::vector<uint32_t>(12, 1));
    EXPECT_EQ(round.vertices, 8);
    for (size_t c = 0; c < round.corner_normals.size(); ++c) {
        EXPECT_LT(dot(round.corner_normals[c], round.face_normals[c / 3]), 0.95);
        EXPECT_GT(dot(round.corner_normals[c], round.face_normals[c / 3]), 0.3);
    }
    // The top (+z of the file, faces 10 and 11) in a group of its own: its
    // corners are flat, and the sides meet it at a hard edge, smooth among
    // themselves: their normals at the top lie flat (glTF's y is 0).
    std::vector<uint32_t> lid(12, 1);
    lid[10] = lid[11] = 2;
    Shading s = shading_of(lid);
    for (size_t c = 30; c < 36; ++c)
        EXPECT_GT(dot(s.corner_normals[c], s.face_normals[c / 3]), 0.9999);
    int flat_at_top = 0;
    for (size_t c = 0; c < 24; ++c) flat_at_top += std::fabs(s.corner_normals[c][1]) < 1e-6;
    EXPECT_EQ(flat_at_top, 12);  // the sides' corners on the top edge
}

TEST(GltfMaterials, FactorsAndTransformEqualTheEngine) {
    LoadedScene loaded(scene_io_test::write_temp("materials.3ds", materials_file()));
    ASSERT_EQ(loaded.code, err_ok);
    const Material* m = scene_io_test::records<Material>(loaded.scene.scene, world_material)[0];
    // The map is there to be read, so that the texture and its transform are written.
    GltfOptions o = default_options();
    o.load_texture = one_pixel_map;
    File f = export_glb(o);
    const json& g = f.doc["materials"][0];
    const json& pbr = g["pbrMetallicRoughness"];
    EXPECT_FLOAT_EQ(pbr["baseColorFactor"][3].get<float>(), 1 - m->transparency);
    EXPECT_EQ(g["alphaMode"], "BLEND");
    EXPECT_EQ(g["doubleSided"], true);
    EXPECT_FLOAT_EQ(pbr["roughnessFactor"].get<float>(), 1 - m->shininess);
    const json& specular_ext = g["extensions"]["KHR_materials_specular"];
    EXPECT_FLOAT_EQ(specular_ext["specularFactor"].get<float>(), m->shin_strength);
    EXPECT_FLOAT_EQ(specular_ext["specularColorFactor"][1].get<float>(), m->specular.g);
    EXPECT_FLOAT_EQ(g["extras"]["ambient"][2].get<float>(), m->ambient.b);
    const json& t = pbr["baseColorTexture"]["extensions"]["KHR_texture_transform"];
    EXPECT_FLOAT_EQ(t["scale"][0].get<float>(), m->texture.u_scale);
    EXPECT_FLOAT_EQ(t["scale"][1].get<float>(), m->texture.v_scale);
    EXPECT_FLOAT_EQ(t["offset"][0].get<float>(), m->texture.u_offset);
    EXPECT_FLOAT_EQ(t["offset"][1].get<float>(), -m->texture.v_offset);
    EXPECT_NEAR(t["rotation"].get<double>(), -m->texture.angle * M_PI / 180, 1e-6);
    EXPECT_EQ(m->texture.u_scale, 4);  // the file's own values, as the engine read them
    EXPECT_EQ(m->texture.angle, -30);
    const auto used = f.doc["extensionsUsed"];
    EXPECT_NE(std::find(used.begin(), used.end(), "KHR_texture_transform"), used.end());
    EXPECT_NE(std::find(used.begin(), used.end(), "KHR_materials_specular"), used.end());
}

TEST(GltfInstances, ShareOneMeshEachWithItsOwnMotion) {
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "with an instance name" : "one object");
        File f = export_file("instances", instances_file(named));
        std::vector<int> meshed;
        for (size_t i = 0; i < f.nodes.size(); ++i)
            if (f.nodes[i].mesh >= 0) meshed.push_back(int(i));
        ASSERT_EQ(meshed.size(), 2u);
        EXPECT_EQ(f.nodes[meshed[0]].mesh, f.nodes[meshed[1]].mesh);
        EXPECT_EQ(f.doc["meshes"].size(), 1u);
        // At the last frame each is where its own keys put it: the file's (0, 0, 4)
        // and (5, 8, 0), glTF's (0, 4, 0) and (5, 0, -8).
        f.pose(100.0 / 30);
        const V3 want[2] = {{0, 4, 0}, {5, 0, -8}};
        for (int k = 0; k < 2; ++k) {
            const Mat4 w = f.world(meshed[k]);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[i][3], want[k][i], 1e-4) << k;
        }
    }
}

TEST(GltfFrames, AnEndlessRangeIsRefusedUnlessNarrowed) {
    int code = -1;
    export_file("endless", endless_file(), default_options(), &code);
    EXPECT_EQ(code, err_badframe);
    GltfOptions o = default_options();
    o.frames_given = 1;
    o.first_frame = 0;
    o.last_frame = 100;
    export_file("endless", endless_file(), o, &code);
    EXPECT_EQ(code, err_ok);
}

struct NameCase {
    const char* name;
    const char* bytes;
    const char* utf8;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class GltfNames : public testing::TestWithParam<NameCase> {};

TEST_P(GltfNames, AreUtf8OrTakenAsLatin1) {
    EXPECT_EQ(gltf_detail::utf8_name(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GltfNames,
    testing::Values(
        NameCase{"ascii", "Box01", "Box01"},
        NameCase{"utf8", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"},
        NameCase{"last_code_point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        NameCase{"latin1", "Caf\xE9", "Caf\xC3\xA9"},
        NameCase{"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        NameCase{"above_10ffff", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        NameCase{"overlong_2", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        NameCase{"overlong_3", "\xE0\x80\xAF", "\xC3\xA0\xC2\x80\xC2\xAF"},
        NameCase{"overlong_4", "\xF0\x80\x80\xAF", "\xC3\xB0\xC2\x80\xC2\x80\xC2\xAF"},
        NameCase{"cut_short", "a\xE2\x82", "a\xC3\xA2\xC2\x82"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

}  // namespace
