// Our 3DS reader against two independent readers, lib3ds and assimp, on every
// 3DS file at hand: the test models of assimp's own package, the real-world
// corpus beside the project, the show's truck scene and small scenes of our
// writer. lib3ds keeps the file's structure, so it is compared field by field;
// assimp splits meshes by material, unshares their vertices and keeps only
// part of the keyframer, so it is compared by what survives that.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/camera.h>
#include <lib3ds/light.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/scene/io/sample_scenes.h"
#include "tests/scene/io/scene_files.h"
#include "tools/truck/truck_scene.h"

namespace scene_io_test {
namespace {

namespace fs = std::filesystem;

struct Source {
    std::string label;
    std::string path;                            // a file at hand, or
    std::function<std::vector<uint8_t>()> make;  // one we write
};

void add_dir(std::vector<Source>& out, const std::string& prefix, const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".3ds") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) out.push_back({prefix + f.stem().string(), f.string(), {}});
}

std::vector<Source> sources() {
    std::vector<Source> out;
    add_dir(out, "assimp_", KELPO_ASSIMP_MODELS);
    add_dir(out, "corpus_", fs::path(KELPO_CORPUS_DIR) / "3ds");
    out.push_back({"truck", "", [] { return writer3ds::write_file(truck::make_truck_scene()); }});
    for (const auto& [name, make] : sample_scenes()) out.push_back({"sample_" + name, "", make});
    return out;
}

std::string test_name(const testing::TestParamInfo<Source>& info) {
    std::string name = info.param.label;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// ---- comparisons ----------------------------------------------------------

// Our vectors have the file's y and z exchanged.
void expect_file_vector(const Vector& ours, const float* file, float tol) {
    EXPECT_NEAR(ours.x, file[0], tol);
    EXPECT_NEAR(ours.z, file[1], tol);
    EXPECT_NEAR(ours.y, file[2], tol);
}

void expect_file_vector(const float* ours, const float* file, float tol) {
    expect_file_vector(Vector{ours[0], ours[1], ours[2]}, file, tol);
}

float magnitude(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// lib3ds sorts the keys of a track by frame and keeps the last of several keys
// on one frame; ours keep the file's order. The keys ours would have after that.
std::vector<Key*> as_sorted(const Track* track) {
    std::map<float, Key*> by_frame;
    for (Key* k : keys(track)) by_frame[k->frame] = k;
    std::vector<Key*> out;
    for (auto& [frame, key] : by_frame) out.push_back(key);
    return out;
}

bool ascending(const Track* track) {
    std::vector<Key*> k = keys(track);
    for (size_t i = 1; i < k.size(); ++i)
        if (!(k[i - 1]->frame < k[i]->frame)) return false;
    return true;
}

void expect_tcb(const Key* ours, const Lib3dsTcb& tcb) {
    EXPECT_EQ(ours->frame, static_cast<float>(tcb.frame));
    EXPECT_FLOAT_EQ(ours->tension, tcb.tens);
    EXPECT_FLOAT_EQ(ours->continuity, tcb.cont);
    EXPECT_FLOAT_EQ(ours->bias, tcb.bias);
    EXPECT_FLOAT_EQ(ours->ease_to, tcb.ease_to);
    EXPECT_FLOAT_EQ(ours->ease_from, tcb.ease_from);
}

void expect_lin3(const Track* ours, const Lib3dsLin3Track& theirs, bool file_axes) {
    std::vector<Key*> k = as_sorted(ours);
    size_t n = 0;
    for (Lib3dsLin3Key* key = theirs.keyL; key; key = key->next, ++n) {
        if (n >= k.size()) break;
        expect_tcb(k[n], key->tcb);
        float tol = 1e-5f * (1 + magnitude(key->value));
        if (file_axes) {
            expect_file_vector(k[n]->val, key->value, tol);
        } else {
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(k[n]->val[i], key->value[i], tol);
        }
    }
    EXPECT_EQ(k.size(), n);
}

void expect_lin1(const Track* ours, const Lib3dsLin1Track& theirs) {
    std::vector<Key*> k = as_sorted(ours);
    size_t n = 0;
    for (Lib3dsLin1Key* key = theirs.keyL; key; key = key->next, ++n) {
        if (n >= k.size()) break;
        expect_tcb(k[n], key->tcb);
        EXPECT_FLOAT_EQ(k[n]->val[0], key->value);
    }
    EXPECT_EQ(k.size(), n);
}

// Rotation keys: the key's own angle and axis, and the orientation they
// accumulate to. lib3ds keeps the orientation in the file's axes (x, y, z, w);
// ours, in the engine's, is the same rotation with y and z exchanged, which
// turns the quaternion (w, x, y, z) into (w, -x, -z, -y), up to its sign.
void expect_rotation(const Track* ours, const Lib3dsQuatTrack& theirs) {
    std::vector<Key*> k = keys(ours);
    size_t n = 0;
    float angle = 0;
    bool ordered = ascending(ours);
    for (Lib3dsQuatKey* key = theirs.keyL; key; key = key->next, ++n) {
        if (n >= k.size()) break;
        if (!ordered) continue;
        expect_tcb(k[n], key->tcb);
        angle = n == 0 ? key->angle : angle + key->angle;
        EXPECT_NEAR(k[n]->val[0], angle, 1e-5f * (1 + std::fabs(angle)));
        expect_file_vector(&k[n]->val[1], key->axis, 1e-6f);
        const Quaternion& q = k[n]->quat;
        float dot = q.w * key->q[3] - q.x * key->q[0] - q.z * key->q[1] - q.y * key->q[2];
        EXPECT_NEAR(std::fabs(dot), 1.0f, 2e-4f) << "orientation of key " << n;
    }
    EXPECT_EQ(k.size(), n);
}

// ---- the fixture ----------------------------------------------------------

class PeerTest : public testing::TestWithParam<Source> {
protected:
    void SetUp() override {
        const Source& s = GetParam();
        path_ = s.path.empty() ? write_temp(test_name({GetParam(), 0}) + ".3ds", s.make())
                               : s.path;
        scene_init(0);
        ASSERT_EQ(scene_load(path_.c_str(), ours_.scene), 0);
        scene_set_current(ours_.scene);
    }
    void TearDown() override { scene_done(); }

    const char* name_of(const TrackNode* node) const {
        switch (node->type) {
        case node_object: return static_cast<Object*>(node->record)->name;
        case node_camera:
        case node_camera_target: return static_cast<Camera*>(node->record)->name;
        case node_ambient: return static_cast<Ambient*>(node->record)->name;
        default: return static_cast<Light*>(node->record)->name;
        }
    }

    std::string path_;
    OwnedScene ours_;
};

using Lib3ds = std::unique_ptr<Lib3dsFile, decltype(&lib3ds_file_free)>;

// ---- lib3ds ---------------------------------------------------------------

class Lib3dsPeer : public PeerTest {
protected:
    void SetUp() override {
        PeerTest::SetUp();
        file_.reset(lib3ds_file_load(path_.c_str()));
        ASSERT_NE(file_, nullptr);
    }

    void compare_meshes();
    void compare_materials();
    void compare_cameras_and_lights();
    void compare_keyframer();
    void compare_node(const TrackNode* ours, Lib3dsNode* theirs);

    Lib3ds file_{nullptr, lib3ds_file_free};
};

void Lib3dsPeer::compare_meshes() {
    std::vector<Object*> meshes;
    for (Object* o : objects(ours_.scene))
        if (!(o->flags & object_dummy)) meshes.push_back(o);
    size_t n = 0;
    for (Lib3dsMesh* mesh = file_->meshes; mesh; mesh = mesh->next) ++n;
    EXPECT_EQ(meshes.size(), n);
    // lib3ds keeps its lists in the order of the names.
    for (const Object* o : meshes) {
        SCOPED_TRACE(o->name);
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file_.get(), o->name);
        ASSERT_NE(mesh, nullptr);
        // Ours hold the vertices in the mesh's local frame, less the pivot;
        // lib3ds, as the file has them. Back through the mesh matrix (its
        // axes are the columns, the fourth row the origin):
        const auto& m = mesh->matrix;
        float scale = 1 + magnitude(m[3]);
        for (uint32_t i = 0; i < mesh->points; ++i) scale = std::max(scale, 1 + magnitude(mesh->pointL[i].pos));
        for (uint32_t i = 0; i < mesh->points; ++i) {
            Vector local = o->vertices[i].pos;
            local.x += o->pivot.x;
            local.y += o->pivot.y;
            local.z += o->pivot.z;
            float l[3] = {local.x, local.z, local.y};
            float p[3];
            for (int c = 0; c < 3; ++c) p[c] = m[3][c] + m[0][c] * l[0] + m[1][c] * l[1] + m[2][c] * l[2];
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(p[c], mesh->pointL[i].pos[c], 2e-5f * scale) << "vertex " << i;
        }
        for (uint32_t i = 0; i < mesh->points; ++i) {
            bool mapped = i < mesh->texels;
            EXPECT_EQ(o->vertices[i].u, mapped ? mesh->texelL[i][0] : 0.0f);
            EXPECT_EQ(o->vertices[i].v, mapped ? mesh->texelL[i][1] : 0.0f);
        }
        for (uint32_t i = 0; i < mesh->faces; ++i) {
            const Face& f = o->faces[i];
            const Lib3dsFace& g = mesh->faceL[i];
            ASSERT_EQ(f.a, g.points[0]);
            ASSERT_EQ(f.b, g.points[1]);
            ASSERT_EQ(f.c, g.points[2]);
            EXPECT_EQ(f.flags, (g.flags & 0x8 ? 1 : 0) | (g.flags & 0x10 ? 2 : 0));
            EXPECT_STREQ(f.mat ? f.mat->name : "", g.material) << "face " << i;
            EXPECT_EQ(f.pa, &o->vertices[f.a]);
        }
    }
}

// A map's scales that the file leaves out are 0 in ours and 1 in lib3ds.
void expect_scale(float ours, float theirs) {
    if (!(ours == 0 && theirs == 1)) EXPECT_FLOAT_EQ(ours, theirs);
}

void expect_map(const MaterialMap& ours, const Lib3dsTextureMap& theirs) {
    EXPECT_STREQ(ours.filename ? ours.filename : "", theirs.name);
    if (!ours.filename) return;
    EXPECT_EQ(static_cast<uint32_t>(ours.flags), theirs.flags);
    expect_scale(ours.u_scale, theirs.scale[0]);
    expect_scale(ours.v_scale, theirs.scale[1]);
    EXPECT_FLOAT_EQ(ours.u_offset, theirs.offset[0]);
    EXPECT_FLOAT_EQ(ours.v_offset, theirs.offset[1]);
    EXPECT_FLOAT_EQ(ours.angle, theirs.rotation);
}

void expect_color(const Color& ours, const float* theirs) {
    EXPECT_NEAR(ours.r, theirs[0], 1e-6f);
    EXPECT_NEAR(ours.g, theirs[1], 1e-6f);
    EXPECT_NEAR(ours.b, theirs[2], 1e-6f);
}

void Lib3dsPeer::compare_materials() {
    std::vector<Material*> ours = records<Material>(ours_.scene, world_material);
    size_t n = 0;
    for (Lib3dsMaterial* m = file_->materials; m; m = m->next) ++n;
    EXPECT_EQ(ours.size(), n);
    for (const Material* o : ours) {
        SCOPED_TRACE(o->name ? o->name : "");
        Lib3dsMaterial* m = lib3ds_file_material_by_name(file_.get(), o->name ? o->name : "");
        ASSERT_NE(m, nullptr);
        expect_color(o->ambient, m->ambient);
        expect_color(o->diffuse, m->diffuse);
        expect_color(o->specular, m->specular);
        EXPECT_FLOAT_EQ(o->shininess, m->shininess);
        EXPECT_FLOAT_EQ(o->shin_strength, m->shin_strength);
        EXPECT_FLOAT_EQ(o->transparency, m->transparency);
        EXPECT_EQ(o->shading, m->shading);
        EXPECT_EQ((o->flags & material_twosided) != 0, m->two_sided != 0);
        EXPECT_EQ((o->flags & material_soften) != 0, m->soften != 0);
        expect_map(o->texture, m->texture1_map);
        expect_map(o->bump, m->bump_map);
        expect_map(o->reflection, m->reflection_map);
    }
}

// The field of view for a lens: a table of standard lenses, 2400 / lens
// otherwise (lib3ds always takes the latter).
float expected_fov(float lib3ds_fov) {
    float lens = 2400 / lib3ds_fov;
    constexpr float table[][2] = {{15, 115}, {20, 94.28571f}, {24, 84},  {28, 76.36364f}, {35, 63},
                                  {50, 46},  {85, 28},        {135, 18}, {200, 12}};
    for (const auto& row : table)
        if (std::fabs(lens - row[0]) < 1e-4f) return row[1];
    return lib3ds_fov;
}

void Lib3dsPeer::compare_cameras_and_lights() {
    std::vector<Camera*> cameras = records<Camera>(ours_.scene, world_camera);
    size_t n = 0;
    for (Lib3dsCamera* c = file_->cameras; c; c = c->next) ++n;
    EXPECT_EQ(cameras.size(), n);
    for (const Camera* o : cameras) {
        SCOPED_TRACE(o->name);
        Lib3dsCamera* c = lib3ds_file_camera_by_name(file_.get(), o->name);
        ASSERT_NE(c, nullptr);
        // The scene update has put the frame-0 values of a camera's tracks
        // into it; the file's own values stay only in a camera without a node.
        if (!lib3ds_file_node_by_name(file_.get(), c->name, LIB3DS_CAMERA_NODE)) {
            expect_file_vector(o->position, c->position, 1e-4f * (1 + magnitude(c->position)));
            expect_file_vector(o->target, c->target, 1e-4f * (1 + magnitude(c->target)));
            EXPECT_FLOAT_EQ(o->roll, c->roll);
            EXPECT_NEAR(o->fov, expected_fov(c->fov), 1e-3f);
        }
    }

    std::vector<Light*> lights = records<Light>(ours_.scene, world_light);
    n = 0;
    for (Lib3dsLight* l = file_->lights; l; l = l->next) ++n;
    EXPECT_EQ(lights.size(), n);
    for (const Light* o : lights) {
        SCOPED_TRACE(o->name);
        Lib3dsLight* l = lib3ds_file_light_by_name(file_.get(), o->name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(o->kind, l->spot_light ? light_spot : light_omni);
        if (!lib3ds_file_node_by_name(file_.get(), l->name, LIB3DS_LIGHT_NODE)) {
            expect_file_vector(o->position, l->position, 1e-4f * (1 + magnitude(l->position)));
            expect_color(o->color, l->color);
        }
        if (l->spot_light) {
            EXPECT_FLOAT_EQ(o->hotspot, l->hot_spot);
            EXPECT_FLOAT_EQ(o->falloff, l->fall_off);
        }
    }
}

int lib3ds_type(uint32_t ours) {
    switch (ours) {
    case node_ambient: return LIB3DS_AMBIENT_NODE;
    case node_object: return LIB3DS_OBJECT_NODE;
    case node_camera: return LIB3DS_CAMERA_NODE;
    case node_camera_target: return LIB3DS_TARGET_NODE;
    case node_light:
    case node_spotlight: return LIB3DS_LIGHT_NODE;
    case node_light_target: return LIB3DS_SPOT_NODE;
    default: return LIB3DS_UNKNOWN_NODE;
    }
}

void Lib3dsPeer::compare_node(const TrackNode* ours, Lib3dsNode* theirs) {
    EXPECT_EQ(lib3ds_type(ours->type), theirs->type);
    // A dummy, and a mesh node with an instance name, is named by it.
    const Lib3dsObjectData& object = theirs->data.object;
    bool instanced = theirs->type == LIB3DS_OBJECT_NODE && object.instance[0];
    EXPECT_STREQ(name_of(ours), instanced ? object.instance : theirs->name);
    Track* const* t = ours->tracks;
    switch (theirs->type) {
    case LIB3DS_OBJECT_NODE: {
        auto* o = static_cast<Object*>(ours->record);
        expect_file_vector(o->pivot, object.pivot, 1e-5f * (1 + magnitude(object.pivot)));
        EXPECT_EQ((o->flags & object_display_hidden) != 0, (theirs->flags1 & LIB3DS_HIDDEN) != 0);
        expect_lin3(t[slot_position], object.pos_track, true);
        expect_lin3(t[slot_object_scale], object.scl_track, true);
        expect_rotation(t[slot_object_rotation], object.rot_track);
        std::vector<Key*> hide = keys(t[slot_object_hide]);
        size_t n = 0;
        for (Lib3dsBoolKey* key = object.hide_track.keyL; key; key = key->next, ++n)
            if (n < hide.size()) {
                EXPECT_EQ(hide[n]->frame, static_cast<float>(key->tcb.frame));
            }
        EXPECT_EQ(hide.size(), n);
        std::vector<Key*> morph = keys(t[slot_object_morph]);
        n = 0;
        for (Lib3dsMorphKey* key = object.morph_track.keyL; key; key = key->next, ++n) {
            if (n >= morph.size()) break;
            WorldNode* target;
            scene_find_by_id(key_get_int(morph[n]), &target);
            ASSERT_NE(target, nullptr);
            EXPECT_STREQ(static_cast<Object*>(target->record)->name, key->name);
        }
        EXPECT_EQ(morph.size(), n);
        break;
    }
    case LIB3DS_CAMERA_NODE:
        expect_lin3(t[slot_position], theirs->data.camera.pos_track, true);
        expect_lin1(t[slot_camera_fov], theirs->data.camera.fov_track);
        expect_lin1(t[slot_camera_roll], theirs->data.camera.roll_track);
        break;
    case LIB3DS_TARGET_NODE: expect_lin3(t[slot_position], theirs->data.target.pos_track, true); break;
    case LIB3DS_LIGHT_NODE:
        expect_lin3(t[slot_position], theirs->data.light.pos_track, true);
        expect_lin3(t[slot_light_color], theirs->data.light.col_track, false);
        if (ours->type == node_spotlight) expect_lin1(t[slot_spot_roll], theirs->data.light.roll_track);
        break;
    case LIB3DS_SPOT_NODE: expect_lin3(t[slot_position], theirs->data.spot.pos_track, true); break;
    case LIB3DS_AMBIENT_NODE:
        expect_lin3(t[slot_ambient_color], theirs->data.ambient.col_track, false);
        break;
    default: break;
    }
}

size_t count_nodes(Lib3dsNode* node) {
    size_t n = 0;
    for (; node; node = node->next) n += 1 + count_nodes(node->childs);
    return n;
}

void Lib3dsPeer::compare_keyframer() {
    std::vector<TrackNode*> nodes = track_nodes(ours_.scene);
    EXPECT_EQ(nodes.size(), count_nodes(file_->nodes));
    if (nodes.empty()) return;
    EXPECT_EQ(ours_->frame_start, static_cast<float>(file_->segment_from));
    EXPECT_EQ(ours_->frame_end, static_cast<float>(file_->segment_to));
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TrackNode* o = nodes[i];
        Lib3dsNode* theirs = lib3ds_file_node_by_id(file_.get(), static_cast<Lib3dsWord>(o->id));
        ASSERT_NE(theirs, nullptr) << "node " << o->id;
        SCOPED_TRACE(theirs->name);
        // Ours links a node only to a parent that came before it.
        int32_t parent = theirs->parent_id == LIB3DS_NO_PARENT ? -1 : theirs->parent_id;
        bool earlier = std::any_of(nodes.begin(), nodes.begin() + i,
                                   [&](const TrackNode* n) { return n->id == parent; });
        EXPECT_EQ(o->parent ? o->parent->id : -1, earlier ? parent : -1);
        compare_node(o, theirs);
    }
}

TEST_P(Lib3dsPeer, ReadsTheSameScene) {
    {
        SCOPED_TRACE("meshes");
        compare_meshes();
    }
    {
        SCOPED_TRACE("materials");
        compare_materials();
    }
    {
        SCOPED_TRACE("cameras and lights");
        compare_cameras_and_lights();
    }
    {
        SCOPED_TRACE("keyframer");
        compare_keyframer();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Lib3dsPeer, testing::ValuesIn(sources()), test_name);

// ---- assimp ---------------------------------------------------------------

class AssimpPeer : public PeerTest {
protected:
    void SetUp() override {
        PeerTest::SetUp();
        scene_ = importer_.ReadFile(path_, 0);
        ASSERT_NE(scene_, nullptr) << importer_.GetErrorString();
    }

    void collect(aiNode* node) {
        nodes_.emplace(node->mName.C_Str(), node);
        for (unsigned i = 0; i < node->mNumChildren; ++i) collect(node->mChildren[i]);
    }

    Assimp::Importer importer_;
    const aiScene* scene_ = nullptr;
    std::multimap<std::string, aiNode*> nodes_;
};

struct Corner {
    float p[3], uv[2];
};

bool same(const Corner& a, const Corner& b, float tol) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.p[i] - b.p[i]) > tol) return false;
    return std::fabs(a.uv[0] - b.uv[0]) <= 1e-5f && std::fabs(a.uv[1] - b.uv[1]) <= 1e-5f;
}

// Every face corner assimp has (each of its vertices is one, unshared) is one
// of our faces' corners, in the file's axes and the mesh's local frame.
void expect_same_corners(const Object* o, const aiScene* scene, const aiNode* node) {
    std::vector<Corner> ours;
    float extent = 1;
    for (int i = 0; i < o->num_faces; ++i)
        for (const Vertex* v : {o->faces[i].pa, o->faces[i].pb, o->faces[i].pc}) {
            ours.push_back({{v->pos.x, v->pos.z, v->pos.y}, {v->u, v->v}});
            extent = std::max({extent, std::fabs(v->pos.x), std::fabs(v->pos.y), std::fabs(v->pos.z)});
        }
    std::sort(ours.begin(), ours.end(), [](const Corner& a, const Corner& b) { return a.p[0] < b.p[0]; });
    float tol = 2e-5f * extent;
    unsigned faces = 0;
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
        faces += mesh->mNumFaces;
        for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
            Corner c{{mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z}, {0, 0}};
            if (mesh->HasTextureCoords(0)) {
                c.uv[0] = mesh->mTextureCoords[0][i].x;
                c.uv[1] = mesh->mTextureCoords[0][i].y;
            }
            auto lo = std::lower_bound(ours.begin(), ours.end(), c.p[0] - tol,
                                       [](const Corner& a, float x) { return a.p[0] < x; });
            bool found = false;
            for (auto it = lo; it != ours.end() && it->p[0] <= c.p[0] + tol && !found; ++it)
                found = same(*it, c, tol);
            ASSERT_TRUE(found) << "vertex " << i << " of assimp mesh " << m << " at " << c.p[0]
                               << " " << c.p[1] << " " << c.p[2];
        }
    }
    EXPECT_EQ(faces, static_cast<unsigned>(o->num_faces));
}

TEST_P(AssimpPeer, ReadsTheSameScene) {
    collect(scene_->mRootNode);
    bool has_keyframer = ours_->keyframer != nullptr;
    for (const Object* o : objects(ours_.scene)) {
        if (o->num_faces == 0) continue;
        SCOPED_TRACE(o->name);
        auto [lo, hi] = nodes_.equal_range(o->name);
        // With a keyframer, assimp's node graph holds only the meshes that
        // have nodes.
        bool animated = false;
        for (TrackNode* n = ours_->keyframer; n; n = n->next) animated |= n->record == o;
        if (lo == hi) {
            EXPECT_TRUE(has_keyframer && !animated) << "assimp has no node for it";
            continue;
        }
        expect_same_corners(o, scene_, lo->second);
    }

    // Materials: ours and, when some face has none, assimp's default one.
    bool unassigned = false;
    for (const Object* o : objects(ours_.scene))
        for (int i = 0; i < o->num_faces; ++i) unassigned |= o->faces[i].mat == nullptr;
    std::vector<Material*> materials = records<Material>(ours_.scene, world_material);
    EXPECT_GE(scene_->mNumMaterials, materials.size());
    EXPECT_LE(scene_->mNumMaterials, materials.size() + (unassigned ? 1 : 0));

    // Animation channels of object nodes: position and scale keys.
    if (!scene_->HasAnimations()) return;
    const aiAnimation* anim = scene_->mAnimations[0];
    for (unsigned c = 0; c < anim->mNumChannels; ++c) {
        const aiNodeAnim* ch = anim->mChannels[c];
        const TrackNode* node = nullptr;
        for (TrackNode* n = ours_->keyframer; n; n = n->next)
            if (n->type == node_object && !node && std::strcmp(name_of(n) ? name_of(n) : "", ch->mNodeName.C_Str()) == 0)
                node = n;
        if (!node) continue;
        SCOPED_TRACE(ch->mNodeName.C_Str());
        std::vector<Key*> pos = as_sorted(node->tracks[slot_position]);
        ASSERT_EQ(pos.size(), std::max(1u, ch->mNumPositionKeys));
        for (unsigned i = 0; i < ch->mNumPositionKeys && !pos.empty(); ++i) {
            const aiVector3D& v = ch->mPositionKeys[i].mValue;
            float file[3] = {v.x, v.y, v.z};
            expect_file_vector(pos[i]->val, file, 1e-5f * (1 + magnitude(file)));
            EXPECT_EQ(pos[i]->frame, static_cast<float>(ch->mPositionKeys[i].mTime));
        }
        std::vector<Key*> scl = as_sorted(node->tracks[slot_object_scale]);
        ASSERT_EQ(scl.size(), std::max(1u, ch->mNumScalingKeys));
        for (unsigned i = 0; i < ch->mNumScalingKeys && !scl.empty(); ++i) {
            const aiVector3D& v = ch->mScalingKeys[i].mValue;
            float file[3] = {v.x, v.y, v.z};
            expect_file_vector(scl[i]->val, file, 1e-5f * (1 + magnitude(file)));
        }
        EXPECT_EQ(as_sorted(node->tracks[slot_object_rotation]).size(),
                  std::max(1u, ch->mNumRotationKeys));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AssimpPeer, testing::ValuesIn(sources()), test_name);

}  // namespace
}  // namespace scene_io_test
