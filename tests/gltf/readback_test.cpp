// The export of every scene file at hand read back by our own small reader and
// compared with the engine's evaluation: world matrices of the objects, the
// cameras' positions, view and up directions and field of view, the lights,
// the world-space vertices (morphs included) and what is hidden, at the first,
// middle and last frame and five more (every frame of short scenes).
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "tests/gltf/exported_scene.h"
#include "tests/gltf/gltf_scenes.h"

namespace {

using namespace gltf_test;

// `bytes` converted by the C library from `from` to UTF-8; false when they are
// not valid text of that encoding.
bool iconv_utf8(const std::string& bytes, const char* from, std::string* out) {
    // iconv_open takes the target encoding first and the source second.
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // iconv wants a pointer to non-const input, hence the copy.
    std::string in = bytes;
    // Four bytes for each input byte are more than either conversion used here needs, so a failure
    // is not for want of room.
    out->assign(in.size() * 4 + 4, '\0');
    char* src = in.data();
    char* dst = out->data();
    size_t left = in.size(), room = out->size();
    // An invalid or cut-off sequence gives -1; any other result counts as success.
    const bool ok = iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1);
    iconv_close(cd);
    // iconv has lowered room to the bytes left unused. One Latin-1 byte above 127 gets a buffer of
    // 8, fills 2 and leaves 6, so 2 remain.
    out->resize(out->size() - room);
    return ok;
}

// A file's name as glTF's UTF-8 must hold it: UTF-8 as it is, any other bytes
// taken as Latin-1.
std::string as_utf8(const char* name) {
    std::string out;
    // A missing name compares as an empty one.
    if (!name) return out;
    if (iconv_utf8(name, "UTF-8", &out)) return name;
    // The result needs no check, as every byte is a Latin-1 character. The call also replaces
    // whatever the failed first try left in out.
    iconv_utf8(name, "ISO-8859-1", &out);
    return out;
}
using scene_io_test::Source;

// The engine's axes in glTF's.
V3 g(const Vector& v) { return {v.x, v.y, -double(v.z)}; }

double dist(const V3& a, const V3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

V3 unit(const V3& v) {
    double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector comes back unchanged instead of being divided by 0.
    return l > 0 ? V3{v[0] / l, v[1] / l, v[2] / l} : v;
}

// The engine's object matrix in glTF's axes: C M C with C = diag(1, 1, -1).
Mat4 g(const Matrix& m) {
    const double c[3] = {1, 1, -1};
    Mat4 out = identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out[i][j] = c[i] * (j < 3 ? c[j] : 1) * m.m[i][j];
    return out;
}

// animated tells whether a keyframer node drives the object. It decides between tpos and pos for
// the scene's size, and between the engine's matrix and the identity for the expected transform.
struct EngineObject {
    Object* object;
    bool animated;
};

// The objects as the export lists them: those of the keyframer's object nodes
// in its order, then the ones no node animates.
std::vector<EngineObject> engine_objects(const Scene* scene) {
    std::vector<EngineObject> out;
    std::set<const Object*> seen;
    // An object driven by two nodes is listed twice, once for each; seen only keeps it out of the
    // second loop. The order matters because the test pairs this list with the glTF nodes by
    // index.
    for (TrackNode* n = scene->keyframer; n; n = n->next)
        if (n->type == node_object && n->record && n->tracks) {
            out.push_back({static_cast<Object*>(n->record), true});
            seen.insert(static_cast<Object*>(n->record));
        }
    for (Object* o : scene_io_test::objects(scene))
        if (!seen.count(o)) out.push_back({o, false});
    return out;
}

bool is_mesh_node(const File& f, int i) {
    const Node& n = f.nodes[i];
    // A mesh node is known only by its parent and the suffix on the parent's name, so the
    // exporter's naming is part of what the tests rely on.
    return n.parent >= 0 && n.name == f.nodes[n.parent].name + " (mesh)";
}

class Readback : public testing::TestWithParam<Source> {};

// Loads and exports one scene, pairs engine records with glTF nodes, then steps both sides through
// the same frames and compares them. Scenes the engine refuses are skipped, not failed.
TEST_P(Readback, ExportAgreesWithTheEngine) {
    const std::string name = scene_io_test::test_name({GetParam(), 0});
    LoadedScene loaded(plain_path(GetParam(), name));
    if (loaded.code != err_ok) GTEST_SKIP() << "the engine does not load it: " << loaded.code;
    Scene* scene = loaded.scene.scene;
    if (scene->keyframer) {
        // The export is made with the scene evaluated at its first frame.
        scene->frame = scene->frame_start;
        scene_update();
    }
    const GltfOptions options = default_options();
    int code = -1;
    File f = export_glb(options, &code);
    ASSERT_EQ(code, err_ok);

    // The scene's size, measured here on its own: vertices, cameras, lights.
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    auto take = [&](const Vector& p) {
        const double v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
    };
    std::vector<EngineObject> objects = engine_objects(scene);
    // Driven objects are measured by their transformed vertices, the others by the stored ones.
    for (const EngineObject& e : objects)
        for (int i = 0; e.object->vertices && i < e.object->num_vertices; ++i)
            take(e.animated ? e.object->vertices[i].tpos : e.object->vertices[i].pos);
    for (Camera* c : scene_io_test::records<Camera>(scene, world_camera)) take(c->position);
    for (Light* l : scene_io_test::records<Light>(scene, world_light)) take(l->position);
    double size = 0;
    // hi stays below lo when nothing was measured; the size then falls back to 1, which keeps the
    // tolerance above 0.
    for (int i = 0; i < 3; ++i)
        if (hi[i] >= lo[i]) size += (hi[i] - lo[i]) * (hi[i] - lo[i]);
    size = size > 0 ? std::sqrt(size) : 1;
    // Distances are judged against the scene: one 200 units across allows 0.002.
    const double tol = 1e-5 * size;

    // glTF's nodes of objects, cameras and lights in their order.
    std::vector<int> object_nodes, camera_nodes, light_nodes;
    // From an object node's index to that of its mesh child.
    std::map<int, int> mesh_node_of;
    for (int i = 0; i < int(f.nodes.size()); ++i) {
        const Node& n = f.nodes[i];
        // Cameras and lights are sorted out first, then mesh nodes; whatever is left counts as an
        // object.
        if (n.camera >= 0)
            camera_nodes.push_back(i);
        else if (n.light >= 0)
            light_nodes.push_back(i);
        else if (is_mesh_node(f, i))
            mesh_node_of[n.parent] = i;
        else
            object_nodes.push_back(i);
    }
    // Fatal on a difference, because the lists are indexed side by side from here on.
    ASSERT_EQ(object_nodes.size(), objects.size());
    auto cameras = scene_io_test::records<Camera>(scene, world_camera);
    auto lights = scene_io_test::records<Light>(scene, world_light);
    ASSERT_EQ(camera_nodes.size(), cameras.size());
    ASSERT_EQ(light_nodes.size(), lights.size());
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(f.nodes[object_nodes[i]].name, as_utf8(objects[i].object->name));

    // The frames compared.
    std::vector<float> frames{scene->frame_start};
    if (scene->keyframer) {
        const float first = scene->frame_start, last = std::max(scene->frame_end, first);
        const int count = int(last - first) + 1;
        // A range from 0 to 100 has count 101, so every frame is compared; the first is already in
        // the list.
        if (count <= 160) {
            for (int k = 1; k < count; ++k) frames.push_back(first + float(k));
        } else {
            // For 0 to 1000 this adds 500, 1000, 100 and so on, rounded down to whole frames. The
            // order does not matter to pose, which starts afresh each time.
            for (double part : {0.5, 1.0, 0.1, 0.25, 0.37, 0.63, 0.9})
                frames.push_back(std::floor(float(first + (last - first) * part)));
        }
    }
    for (float frame : frames) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        if (scene->keyframer) {
            scene->frame = frame;
            scene_update();
        }
        // glTF time is in seconds from the first frame: at 30 frames per second, frame 130 of a
        // scene starting at 100 is read at 1.
        f.pose(double(frame - frames[0]) / options.fps);
        int mismatches = 0;
        // Stops after five mismatches in a frame, so that one bad scene does not flood the log.
        for (size_t i = 0; i < objects.size() && mismatches < 5; ++i) {
            const Object* o = objects[i].object;
            // An object without a node must be exported with no transform at all.
            const Mat4 want = objects[i].animated ? g(o->matrix) : identity();
            const Mat4 got = f.world(object_nodes[i]);
            double linear = 0, move = 0, scale = 1;
            // The largest entry, but at least 1, so the error is relative for strongly scaled
            // objects and absolute for the rest. An entry of 50 allows 0.0005.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) scale = std::max(scale, std::fabs(want[r][c]));
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    linear = std::max(linear, std::fabs(want[r][c] - got[r][c]));
                move = std::max(move, std::fabs(want[r][3] - got[r][3]));
            }
            if (linear > 1e-5 * scale || move > tol) {
                ++mismatches;
                ADD_FAILURE() << "object " << (o->name ? o->name : "") << ": linear part off by "
                              << linear << ", translation by " << move;
            }
            // What is shown, and where its vertices are.
            auto mesh_node = mesh_node_of.count(object_nodes[i]) ? mesh_node_of[object_nodes[i]]
                                                                 : object_nodes[i];
            // The mesh sits on the child node if there is one, otherwise on the object's own node.
            const Node& mn = f.nodes[mesh_node];
            if (mn.mesh < 0) continue;
            const bool shown = !(o->flags & (object_hidden | object_display_hidden));
            // Hiding is expected as a scale of 0 on all three axes, since that is something an
            // animation channel can switch.
            const bool shown_here = mn.s[0] != 0 || mn.s[1] != 0 || mn.s[2] != 0;
            EXPECT_EQ(shown_here, shown) << o->name;
            // Vertices are compared only for objects that are visible and driven by a node.
            if (!shown || !objects[i].animated) continue;
            const auto& prim = f.doc["meshes"][mn.mesh]["primitives"][0];
            std::vector<double> pos = f.accessor(prim["attributes"]["POSITION"].get<int>());
            if (prim.contains("targets"))
                for (size_t t = 0; t < prim["targets"].size(); ++t) {
                    std::vector<double> d = f.accessor(prim["targets"][t]["POSITION"].get<int>());
                    // Morph targets hold offsets from the base, added by the weights of the
                    // current pose: base 2, offset 4 and weight 0.25 give 3. at() throws if there
                    // are fewer weights than targets.
                    for (size_t k = 0; k < pos.size(); ++k) pos[k] += mn.weights.at(t) * d[k];
                }
            // Taken from the mesh node, so that its own transform and its parents' are both
            // included.
            const Mat4 w = f.world(mesh_node);
            double worst = 0;
            // Vertex v of the export is held against vertex v of the engine, so the exporter has
            // to keep their order.
            for (int v = 0; v < o->num_vertices; ++v)
                worst = std::max(worst, dist(apply(w, {pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2]}),
                                             g(o->vertices[v].tpos)));
            if (worst > tol) {
                ++mismatches;
                ADD_FAILURE() << "object " << o->name << ": a vertex off by " << worst;
            }
        }
        for (size_t i = 0; i < cameras.size(); ++i) {
            // A copy, so that camera_update does not write to the scene's own camera.
            Camera c = *cameras[i];
            camera_update(&c);
            const Mat4 w = f.world(camera_nodes[i]);
            EXPECT_LE(dist({w[0][3], w[1][3], w[2][3]}, g(c.position)), tol) << c.name;
            // A glTF camera looks along its local -z with +y up.
            V3 view = unit(apply_dir(w, {0, 0, -1}));
            Vector d;
            vec_sub(&c.target, &c.position, &d);
            // With the target on top of the camera there is no direction to compare.
            if (vec_length(&d) > 1e-6f * size) {
                EXPECT_LE(dist(view, unit(g(d))), 1e-5) << c.name;
            }
            V3 up = unit(apply_dir(w, {0, 1, 0}));
            // The second row of the engine's camera matrix is its up direction.
            EXPECT_LE(
                dist(up, unit(g(Vector{c.matrix.m[1][0], c.matrix.m[1][1], c.matrix.m[1][2]}))),
                1e-5)
                << c.name;
            const std::string ptr =
                "/cameras/" + std::to_string(f.nodes[camera_nodes[i]].camera) + "/perspective/yfov";
            // An animated field of view arrives through pose's pointers; a constant one is read
            // from the document.
            double yfov =
                f.pointers.count(ptr)
                    ? f.pointers[ptr][0]
                    : f.doc["cameras"][f.nodes[camera_nodes[i]].camera]["perspective"]["yfov"]
                          .get<double>();
            // Half the engine's angle, from degrees to radians; the clamp keeps its tangent
            // positive and finite. The engine's angle is horizontal and yfov vertical, hence the
            // division by the aspect: 90 degrees at 4:3 gives 2 * atan(1 / 1.3333), about 73.7
            // degrees.
            const double half = std::clamp(double(c.fov), 1e-3, 179.999) * M_PI / 360;
            EXPECT_NEAR(yfov, 2 * std::atan(std::tan(half) / options.aspect), 1e-5) << c.name;
        }
        for (size_t i = 0; i < lights.size(); ++i) {
            const Light* l = lights[i];
            const Mat4 w = f.world(light_nodes[i]);
            EXPECT_LE(dist({w[0][3], w[1][3], w[2][3]}, g(l->position)), tol) << l->name;
            Vector d;
            vec_sub(&l->target, &l->position, &d);
            // Only spots have a direction to check; other lights are compared by position alone.
            if (l->kind == light_spot && vec_length(&d) > 1e-6f * size) {
                EXPECT_LE(dist(unit(apply_dir(w, {0, 0, -1})), unit(g(d))), 1e-5) << l->name;
            }
        }
    }
}

// Faces keep their front: the winding of each triangle in glTF's right-handed
// axes agrees with the normals written for its corners, on the meshes whose
// normals the engine computed from those faces. A mirrored scene or one turned
// inside out fails here.
TEST_P(Readback, FacesWindTowardsTheirNormals) {
    const std::string name = scene_io_test::test_name({GetParam(), 0});
    LoadedScene loaded(plain_path(GetParam(), name));
    if (loaded.code != err_ok) GTEST_SKIP() << "the engine does not load it";
    File f = export_glb(default_options());
    // Counted over the whole file, so that a few odd triangles cannot fail a scene.
    size_t agree = 0, faces = 0;
    for (const auto& mesh : f.doc.value("meshes", nlohmann::json::array()))
        for (const auto& prim : mesh["primitives"]) {
            if (!prim["attributes"].contains("NORMAL")) continue;
            auto pos = f.accessor(prim["attributes"]["POSITION"].get<int>());
            auto nor = f.accessor(prim["attributes"]["NORMAL"].get<int>());
            auto idx = f.accessor(prim["indices"].get<int>());
            for (size_t k = 0; k + 2 < idx.size(); k += 3) {
                const size_t a = size_t(idx[k]), b = size_t(idx[k + 1]), c = size_t(idx[k + 2]);
                V3 e1, e2, sum{0, 0, 0};
                for (int i = 0; i < 3; ++i) {
                    e1[i] = pos[b * 3 + i] - pos[a * 3 + i];
                    e2[i] = pos[c * 3 + i] - pos[a * 3 + i];
                    // Only the sign of the dot product is used, so the three normals are summed
                    // without averaging.
                    sum[i] = nor[a * 3 + i] + nor[b * 3 + i] + nor[c * 3 + i];
                }
                // The cross product of the edges points to the side from which a, b, c run
                // counter-clockwise: (0,0,0), (1,0,0), (0,1,0) gives (0, 0, 1).
                V3 n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                     e1[0] * e2[1] - e1[1] * e2[0]};
                const double dot = n[0] * sum[0] + n[1] * sum[1] + n[2] * sum[2];
                // Triangles without area, or whose normals cancel out, say nothing about winding
                // and are left out of both counts.
                if (dot == 0) continue;
                ++faces;
                agree += dot > 0;
            }
        }
    if (faces == 0) GTEST_SKIP() << "no faces with normals";
    // Smoothed normals can lean away from a single face, so nine in ten must agree; a mirrored
    // mesh would turn nearly all of them.
    EXPECT_GE(double(agree), 0.9 * double(faces)) << agree << " of " << faces;
}

// Every material's factors and texture transform are the engine's values, as
// docs/gltf.md maps them (every map given a texture, so that each transform
// is written).
TEST_P(Readback, MaterialsAgreeWithTheEngine) {
    const std::string name = scene_io_test::test_name({GetParam(), 0});
    LoadedScene loaded(plain_path(GetParam(), name));
    if (loaded.code != err_ok) GTEST_SKIP() << "the engine does not load it";
    GltfOptions options = default_options();
    // Set before the export, which calls it for the maps.
    options.load_texture = one_pixel_map;
    File f = export_glb(options);
    std::map<std::string, const Material*> by_name;
    // Keyed by the converted name, as the document holds it. Of materials with equal names the
    // last one stays.
    for (const Material* m : scene_io_test::records<Material>(loaded.scene.scene, world_material))
        by_name[as_utf8(m->name)] = m;
    // The expected factors lie in 0 to 1, with 0 for anything not finite. Inside this test the
    // lambda hides the vector function of the same name.
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    // A tiling of 0 or a non-finite one is expected as 1, which leaves the texture unscaled.
    auto tiling = [](float v) { return std::isfinite(v) && v != 0 ? v : 1.0f; };
    for (const auto& g : f.doc.value("materials", nlohmann::json::array())) {
        auto it = by_name.find(g.value("name", ""));
        ASSERT_NE(it, by_name.end()) << g.value("name", "");
        const Material* m = it->second;
        SCOPED_TRACE(it->first);
        const auto& pbr = g["pbrMetallicRoughness"];
        // Alpha is the opposite of transparency: 0.25 transparent is written as 0.75.
        EXPECT_FLOAT_EQ(pbr["baseColorFactor"][3].get<float>(), 1 - unit(m->transparency));
        EXPECT_FLOAT_EQ(pbr["roughnessFactor"].get<float>(), 1 - unit(m->shininess));
        EXPECT_EQ(g.value("doubleSided", false), (m->flags & material_twosided) != 0);
        const auto& specular_ext = g["extensions"]["KHR_materials_specular"];
        EXPECT_FLOAT_EQ(specular_ext["specularFactor"].get<float>(), unit(m->shin_strength));
        // Reads r, g and b as three floats in a row, starting at r.
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(specular_ext["specularColorFactor"][i].get<float>(),
                            unit((&m->specular.r)[i]));
        // The diffuse colour is compared only here, for materials without a texture; the rest of
        // the loop is for textured ones.
        if (!pbr.contains("baseColorTexture")) {
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(pbr["baseColorFactor"][i].get<float>(), unit((&m->diffuse.r)[i]));
            continue;
        }
        const auto t = pbr["baseColorTexture"]
                           .value("extensions", nlohmann::json::object())
                           .value("KHR_texture_transform", nlohmann::json::object());
        const MaterialMap& map = m->texture;
        // A transform that was left out counts as no change: scale 1, offset 0 and rotation 0.
        const auto scale = t.value("scale", std::vector<float>{1, 1});
        const auto offset = t.value("offset", std::vector<float>{0, 0});
        EXPECT_FLOAT_EQ(scale[0], tiling(map.u_scale));
        EXPECT_FLOAT_EQ(scale[1], tiling(map.v_scale));
        EXPECT_FLOAT_EQ(offset[0], map.u_offset);
        // The v offset changes sign between the engine and glTF, and so does the angle below,
        // which also goes from degrees to radians: 30 becomes -0.5236.
        EXPECT_FLOAT_EQ(offset[1], -map.v_offset);
        EXPECT_NEAR(t.value("rotation", 0.0), -map.angle * M_PI / 180, 1e-6);
    }
}

// Runs each Readback test once for every source, and test_name labels the runs.
INSTANTIATE_TEST_SUITE_P(Files, Readback, testing::ValuesIn(scene_io_test::scene_sources(true)),
                         scene_io_test::test_name);

}  // namespace
