// Our 3DS reader against two independent readers, lib3ds and assimp, on every
// 3DS file at hand: the test models of assimp's own package, the real-world
// corpus beside the project, the show's truck scene and small scenes of our
// writer. lib3ds keeps the file's structure, so it is compared field by field;
// assimp splits meshes by material, unshares their vertices and keeps only
// part of the keyframer, so it is compared by what survives that.
#include <gtest/gtest.h>

#include <assimp/scene.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scene/io/chunk_ids.h"
#include "tests/scene/io/sample_scenes.h"
#include "tests/scene/io/scene_files.h"
#include "tests/scene/io/scene_sources.h"
#include "tools/truck/truck_scene.h"

namespace scene_io_test {
namespace {

namespace fs = std::filesystem;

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

// A face material group chunk with an empty name: its id, its length, a NUL,
// a count n and n face numbers, the length adding up.
bool has_unnamed_group(const std::vector<uint8_t>& b) {
    for (size_t i = 0; i + 9 <= b.size(); ++i) {
        if ((b[i] | b[i + 1] << 8) != chunk3ds::face_material || b[i + 6] != 0) continue;
        uint32_t length =
            b[i + 2] | b[i + 3] << 8 | b[i + 4] << 16 | static_cast<uint32_t>(b[i + 5]) << 24;
        uint32_t n = b[i + 7] | b[i + 8] << 8;
        if (length == 9 + 2 * n) return true;
    }
    return false;
}

using Lib3ds = std::unique_ptr<Lib3dsFile, decltype(&lib3ds_file_free)>;

// The file read by ours twice (the world alone, with the names and vertices as
// the file has them; and the whole scene, with pivots and keyframer), by
// lib3ds and by assimp.
class PeerTest : public testing::TestWithParam<Source> {
protected:
    void SetUp() override {
        const Source& s = GetParam();
        std::string name = test_name({GetParam(), 0}) + ".3ds";
        path_ = s.path.empty() ? write_temp(name, s.make()) : s.path;
        // Our dispatch takes the extension from the first "." of the name, and
        // real files have dots in their names and paths: ours reads them
        // through a link of a plain name.
        std::string ours = path_;
        if (!s.path.empty()) {
            ours = (temp_dir() / name).string();
            std::error_code ec;
            fs::remove(ours, ec);
            fs::create_symlink(fs::canonical(path_), ours);
        }
        file_.reset(lib3ds_file_load(path_.c_str()));
        ASSERT_NE(file_, nullptr);
        assimp_ = importer_.ReadFile(path_, 0);
        ASSERT_NE(assimp_, nullptr) << importer_.GetErrorString();
        scene_init(0);
        world_code_ = scene_load_world(ours.c_str(), world_.scene);
        code_ = scene_load(ours.c_str(), full_.scene);
        scene_set_current(full_.scene);
    }
    void TearDown() override { scene_done(); }

    // What ours must say of the file: 4 when the version byte at offset 28 is
    // below 2, 256 when a face names a material the file does not have (lib3ds
    // shows a group of faces with an empty material name as faces without
    // one, so those are looked for in the file's bytes).
    int expected_code() const {
        std::ifstream in(path_, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        if (bytes.size() < 29 || bytes[28] < 2) return err_badver;
        if (has_unnamed_group(bytes)) return err_internal;
        for (Lib3dsMesh* m = file_->meshes; m; m = m->next)
            for (uint32_t i = 0; i < m->faces; ++i)
                if (m->faceL[i].material[0] &&
                    !lib3ds_file_material_by_name(file_.get(), m->faceL[i].material))
                    return err_internal;
        return err_ok;
    }

    void compare_meshes();
    void compare_materials();
    void compare_cameras_and_lights();
    void compare_keyframer();
    void compare_node(const TrackNode* ours, Lib3dsNode* theirs);
    void compare_assimp_meshes();
    void compare_assimp_animation();

    std::string path_;
    Lib3ds file_{nullptr, lib3ds_file_free};
    Assimp::Importer importer_;
    const aiScene* assimp_ = nullptr;
    int world_code_ = 0, code_ = 0;
    OwnedScene world_, full_;
};

// How far the mesh matrix's axes are from perpendicular: ours inverts them as
// perpendicular axes (each row divided by its squared length), lib3ds and
// assimp invert them exactly, and real files' axes are off by a little.
float skew(const Lib3dsMatrix& m) {
    float worst = 0;
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            float la = magnitude(m[a]), lb = magnitude(m[b]);
            if (la == 0 || lb == 0) continue;
            float dot = m[a][0] * m[b][0] + m[a][1] * m[b][1] + m[a][2] * m[b][2];
            worst = std::max(worst, std::fabs(dot) / (la * lb));
        }
    return worst;
}

float mesh_scale(const Lib3dsMesh* mesh) {
    float scale = 1 + magnitude(mesh->matrix[3]);
    for (uint32_t i = 0; i < mesh->points; ++i)
        scale = std::max(scale, 1 + magnitude(mesh->pointL[i].pos));
    return scale;
}

// The same in the mesh's local frame, whose axes may be shorter than 1.
float local_scale(const Lib3dsMesh* mesh) {
    float shortest = 1;
    for (int a = 0; a < 3; ++a)
        if (float l = magnitude(mesh->matrix[a]); l > 0) shortest = std::min(shortest, l);
    return mesh_scale(mesh) / shortest;
}

std::vector<Object*> meshes(const Scene* scene) {
    std::vector<Object*> out;
    for (Object* o : objects(scene))
        if (!(o->flags & object_dummy)) out.push_back(o);
    return out;
}

void PeerTest::compare_meshes() {
    std::vector<Object*> ours = meshes(world_.scene);
    size_t n = 0;
    for (Lib3dsMesh* mesh = file_->meshes; mesh; mesh = mesh->next) ++n;
    EXPECT_EQ(ours.size(), n);
    // lib3ds keeps its lists in the order of the names.
    for (const Object* o : ours) {
        SCOPED_TRACE(o->name);
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file_.get(), o->name);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(o->num_vertices, static_cast<int32_t>(mesh->points));
        ASSERT_EQ(o->num_faces, static_cast<int32_t>(mesh->faces));
        // Ours hold the vertices in the mesh's local frame, lib3ds as the file
        // has them. Back through the mesh matrix (its axes the columns, the
        // fourth row the origin):
        const auto& m = mesh->matrix;
        float tol = (2e-5f + 2 * skew(m)) * mesh_scale(mesh);
        // lib3ds mirrors the mesh in its own x when the matrix does (ours
        // keeps the file's vertices).
        float mirror = lib3ds_matrix_det(const_cast<float(*)[4]>(m)) < 0 ? -1.0f : 1.0f;
        for (uint32_t i = 0; i < mesh->points; ++i) {
            const Vector& local = o->vertices[i].pos;
            float l[3] = {mirror * local.x, local.z, local.y};
            for (int c = 0; c < 3; ++c) {
                float p = m[3][c] + m[0][c] * l[0] + m[1][c] * l[1] + m[2][c] * l[2];
                ASSERT_NEAR(p, mesh->pointL[i].pos[c], tol) << "vertex " << i;
            }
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
    if (!(ours == 0 && theirs == 1)) {
        EXPECT_FLOAT_EQ(ours, theirs);
    }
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

bool near(const Color& ours, float r, float g, float b) {
    return std::fabs(ours.r - r) < 1e-6f && std::fabs(ours.g - g) < 1e-6f &&
           std::fabs(ours.b - b) < 1e-6f;
}

// Material colours: ours reads the 24-bit and float colour chunks, lib3ds
// prefers a linear colour chunk when there is one, and starts from colours of
// its own where the file has none; assimp takes the first colour chunk of each
// colour (and adds the editor's ambient colour to the ambient one).
void expect_color(const Color& ours, const float* lib3ds, const float* lib3ds_default,
                  const aiColor3D& assimp) {
    bool same = near(ours, lib3ds[0], lib3ds[1], lib3ds[2]);
    bool unset = near(ours, 0, 0, 0) &&
                 std::equal(lib3ds, lib3ds + 3, lib3ds_default,
                            [](float a, float b) { return std::fabs(a - b) < 1e-6f; });
    bool first_chunk = near(ours, assimp.r, assimp.g, assimp.b);
    EXPECT_TRUE(same || unset || first_chunk)
        << "ours " << ours.r << " " << ours.g << " " << ours.b << ", lib3ds " << lib3ds[0] << " "
        << lib3ds[1] << " " << lib3ds[2] << ", assimp " << assimp.r << " " << assimp.g << " "
        << assimp.b;
}

const aiMaterial* assimp_material(const aiScene* scene, const char* name) {
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        aiString n;
        scene->mMaterials[i]->Get(AI_MATKEY_NAME, n);
        if (std::strcmp(n.C_Str(), name) == 0) return scene->mMaterials[i];
    }
    return nullptr;
}

aiColor3D assimp_color(const aiMaterial* m, const char* key, unsigned type, unsigned index) {
    aiColor3D c(-1, -1, -1);
    if (m) m->Get(key, type, index, c);
    return c;
}

void PeerTest::compare_materials() {
    std::vector<Material*> ours = records<Material>(world_.scene, world_material);
    size_t n = 0;
    for (Lib3dsMaterial* m = file_->materials; m; m = m->next) ++n;
    EXPECT_EQ(ours.size(), n);
    std::unique_ptr<Lib3dsMaterial, decltype(&lib3ds_material_free)> fresh(lib3ds_material_new(),
                                                                           lib3ds_material_free);
    for (const Material* o : ours) {
        const char* name = o->name ? o->name : "";
        SCOPED_TRACE(name);
        Lib3dsMaterial* m = lib3ds_file_material_by_name(file_.get(), name);
        ASSERT_NE(m, nullptr);
        const aiMaterial* a = assimp_material(assimp_, name);
        aiColor3D ambient = assimp_color(a, AI_MATKEY_COLOR_AMBIENT);
        ambient.r -= file_->ambient[0];
        ambient.g -= file_->ambient[1];
        ambient.b -= file_->ambient[2];
        expect_color(o->ambient, m->ambient, fresh->ambient, ambient);
        expect_color(o->diffuse, m->diffuse, fresh->diffuse,
                     assimp_color(a, AI_MATKEY_COLOR_DIFFUSE));
        expect_color(o->specular, m->specular, fresh->specular,
                     assimp_color(a, AI_MATKEY_COLOR_SPECULAR));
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

// The world as loaded, before any keyframer value is written into it.
void PeerTest::compare_cameras_and_lights() {
    std::vector<Camera*> cameras = records<Camera>(world_.scene, world_camera);
    size_t n = 0;
    for (Lib3dsCamera* c = file_->cameras; c; c = c->next) ++n;
    EXPECT_EQ(cameras.size(), n);
    for (const Camera* o : cameras) {
        SCOPED_TRACE(o->name);
        Lib3dsCamera* c = lib3ds_file_camera_by_name(file_.get(), o->name);
        ASSERT_NE(c, nullptr);
        expect_file_vector(o->position, c->position, 1e-5f * (1 + magnitude(c->position)));
        expect_file_vector(o->target, c->target, 1e-5f * (1 + magnitude(c->target)));
        EXPECT_FLOAT_EQ(o->roll, c->roll);
        EXPECT_NEAR(o->fov, expected_fov(c->fov), 1e-3f);
    }

    std::vector<Light*> lights = records<Light>(world_.scene, world_light);
    n = 0;
    for (Lib3dsLight* l = file_->lights; l; l = l->next) ++n;
    EXPECT_EQ(lights.size(), n);
    for (const Light* o : lights) {
        SCOPED_TRACE(o->name);
        Lib3dsLight* l = lib3ds_file_light_by_name(file_.get(), o->name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(o->kind, l->spot_light ? light_spot : light_omni);
        expect_file_vector(o->position, l->position, 1e-5f * (1 + magnitude(l->position)));
        EXPECT_TRUE(near(o->color, l->color[0], l->color[1], l->color[2]));
        if (l->spot_light) {
            expect_file_vector(o->target, l->spot, 1e-5f * (1 + magnitude(l->spot)));
            EXPECT_FLOAT_EQ(o->hotspot, l->hot_spot);
            EXPECT_FLOAT_EQ(o->falloff, l->fall_off);
        }
    }
}

int lib3ds_type(uint32_t ours) {
    switch (ours) {
        case node_ambient:
            return LIB3DS_AMBIENT_NODE;
        case node_object:
            return LIB3DS_OBJECT_NODE;
        case node_camera:
            return LIB3DS_CAMERA_NODE;
        case node_camera_target:
            return LIB3DS_TARGET_NODE;
        case node_light:
        case node_spotlight:
            return LIB3DS_LIGHT_NODE;
        case node_light_target:
            return LIB3DS_SPOT_NODE;
        default:
            return LIB3DS_UNKNOWN_NODE;
    }
}

const char* name_of(const TrackNode* node) {
    switch (node->type) {
        case node_object:
            return static_cast<Object*>(node->record)->name;
        case node_camera:
        case node_camera_target:
            return static_cast<Camera*>(node->record)->name;
        case node_ambient:
            return static_cast<Ambient*>(node->record)->name;
        default:
            return static_cast<Light*>(node->record)->name;
    }
}

void PeerTest::compare_node(const TrackNode* ours, Lib3dsNode* theirs) {
    EXPECT_EQ(lib3ds_type(ours->type), theirs->type);
    Track* const* t = ours->tracks;
    switch (theirs->type) {
        case LIB3DS_OBJECT_NODE: {
            const Lib3dsObjectData& object = theirs->data.object;
            auto* o = static_cast<Object*>(ours->record);
            expect_file_vector(o->pivot, object.pivot, 1e-5f * (1 + magnitude(object.pivot)));
            EXPECT_EQ((o->flags & object_display_hidden) != 0,
                      (theirs->flags1 & LIB3DS_HIDDEN) != 0);
            expect_lin3(t[slot_position], object.pos_track, true);
            expect_lin3(t[slot_object_scale], object.scl_track, true);
            expect_rotation(t[slot_object_rotation], object.rot_track);
            std::vector<Key*> hide = keys(t[slot_object_hide]);
            size_t n = 0;
            for (Lib3dsBoolKey* key = object.hide_track.keyL; key; key = key->next, ++n) {
                if (n < hide.size()) {
                    EXPECT_EQ(hide[n]->frame, static_cast<float>(key->tcb.frame));
                    EXPECT_EQ(key_get_int(hide[n]), n % 2 == 0 ? 1 : 0);
                }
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
        case LIB3DS_TARGET_NODE:
            expect_lin3(t[slot_position], theirs->data.target.pos_track, true);
            break;
        case LIB3DS_LIGHT_NODE:
            expect_lin3(t[slot_position], theirs->data.light.pos_track, true);
            expect_lin3(t[slot_light_color], theirs->data.light.col_track, false);
            if (ours->type == node_spotlight)
                expect_lin1(t[slot_spot_roll], theirs->data.light.roll_track);
            break;
        case LIB3DS_SPOT_NODE:
            expect_lin3(t[slot_position], theirs->data.spot.pos_track, true);
            break;
        case LIB3DS_AMBIENT_NODE:
            expect_lin3(t[slot_ambient_color], theirs->data.ambient.col_track, false);
            break;
        default:
            break;
    }
}

size_t count_nodes(Lib3dsNode* node) {
    size_t n = 0;
    for (; node; node = node->next) n += 1 + count_nodes(node->childs);
    return n;
}

void PeerTest::compare_keyframer() {
    std::vector<TrackNode*> nodes = track_nodes(full_.scene);
    EXPECT_EQ(nodes.size(), count_nodes(file_->nodes));
    if (nodes.empty()) return;
    EXPECT_EQ(full_->frame_start, static_cast<float>(file_->segment_from));
    EXPECT_EQ(full_->frame_end, static_cast<float>(file_->segment_to));
    // A mesh takes the instance name of each node that names it: after the
    // keyframer, the last one.
    std::map<std::string, std::string> renamed;
    for (const TrackNode* o : nodes) {
        Lib3dsNode* theirs = lib3ds_file_node_by_id(file_.get(), static_cast<Lib3dsWord>(o->id));
        if (theirs && theirs->type == LIB3DS_OBJECT_NODE && theirs->data.object.instance[0])
            renamed[theirs->name] = theirs->data.object.instance;
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TrackNode* o = nodes[i];
        Lib3dsNode* theirs = lib3ds_file_node_by_id(file_.get(), static_cast<Lib3dsWord>(o->id));
        ASSERT_NE(theirs, nullptr) << "node " << o->id;
        SCOPED_TRACE(theirs->name);
        std::string name = theirs->name;
        if (theirs->type == LIB3DS_OBJECT_NODE && renamed.count(name)) name = renamed[name];
        EXPECT_STREQ(name_of(o), name.c_str());
        // Ours links a node only to a parent that came before it.
        int32_t parent = theirs->parent_id == LIB3DS_NO_PARENT ? -1 : theirs->parent_id;
        bool earlier = std::any_of(nodes.begin(), nodes.begin() + static_cast<long>(i),
                                   [&](const TrackNode* n) { return n->id == parent; });
        EXPECT_EQ(o->parent ? o->parent->id : -1, earlier ? parent : -1);
        compare_node(o, theirs);
    }
}

// ---- assimp ---------------------------------------------------------------

struct Corner {
    float p[3], uv[2];
};

bool same(const Corner& a, const Corner& b, float tol) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.p[i] - b.p[i]) > tol) return false;
    return std::fabs(a.uv[0] - b.uv[0]) <= 1e-5f && std::fabs(a.uv[1] - b.uv[1]) <= 1e-5f;
}

void collect(aiNode* node, std::multimap<std::string, aiNode*>& out) {
    out.emplace(node->mName.C_Str(), node);
    for (unsigned i = 0; i < node->mNumChildren; ++i) collect(node->mChildren[i], out);
}

// Every face corner assimp has (each of its vertices is one, unshared) is one
// of ours. `at` gives our vertex as assimp should have it.
void expect_same_corners(const Object* o, const aiScene* scene, const aiNode* node, float tol,
                         const std::function<Corner(const Vertex&)>& at) {
    std::vector<Corner> ours;
    for (int i = 0; i < o->num_faces; ++i)
        for (const Vertex* v : {o->faces[i].pa, o->faces[i].pb, o->faces[i].pc})
            ours.push_back(at(*v));
    std::sort(ours.begin(), ours.end(),
              [](const Corner& a, const Corner& b) { return a.p[0] < b.p[0]; });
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

void PeerTest::compare_assimp_meshes() {
    std::multimap<std::string, aiNode*> nodes;
    collect(assimp_->mRootNode, nodes);
    std::vector<Object*> named = meshes(world_.scene), placed = meshes(full_.scene);
    for (size_t i = 0; i < named.size(); ++i) {
        if (named[i]->num_faces == 0) continue;
        SCOPED_TRACE(named[i]->name);
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file_.get(), named[i]->name);
        ASSERT_NE(mesh, nullptr);
        // assimp mirrors such meshes in its own way.
        if (lib3ds_matrix_det(mesh->matrix) < 0) continue;
        int bound = 0;
        for (TrackNode* n = full_->keyframer; n; n = n->next) bound += n->record == placed[i];
        // A mesh that several nodes name has all their pivots taken off its
        // vertices; assimp makes one copy per node.
        if (bound > 1) continue;
        const auto& m = mesh->matrix;
        if (!full_->keyframer) {
            float tol = (2e-5f + 2 * skew(m)) * mesh_scale(mesh);
            // Without a keyframer, assimp names the meshes' nodes by number and
            // keeps the vertices as the file has them.
            auto it = nodes.find("3DSMesh_" + std::to_string(i));
            ASSERT_NE(it, nodes.end());
            expect_same_corners(named[i], assimp_, it->second, tol, [&](const Vertex& v) {
                float l[3] = {v.pos.x, v.pos.z, v.pos.y};
                Corner c{{}, {v.u, v.v}};
                for (int k = 0; k < 3; ++k)
                    c.p[k] = m[3][k] + m[0][k] * l[0] + m[1][k] * l[1] + m[2][k] * l[2];
                return c;
            });
            continue;
        }
        // With one, only the meshes that have nodes, in their local frames
        // less the pivot.
        auto it = nodes.find(named[i]->name);
        if (it == nodes.end()) {
            EXPECT_EQ(bound, 0) << "assimp has no node for it";
            continue;
        }
        float tol = (2e-5f + 2 * skew(m)) * local_scale(mesh);
        expect_same_corners(placed[i], assimp_, it->second, tol, [](const Vertex& v) {
            return Corner{{v.pos.x, v.pos.z, v.pos.y}, {v.u, v.v}};
        });
    }

    // Materials: ours and, when some face has none, assimp's default one.
    bool unassigned = false;
    for (const Object* o : objects(world_.scene))
        for (int i = 0; i < o->num_faces; ++i) unassigned |= o->faces[i].mat == nullptr;
    size_t materials = records<Material>(world_.scene, world_material).size();
    EXPECT_GE(assimp_->mNumMaterials, materials);
    EXPECT_LE(assimp_->mNumMaterials, materials + (unassigned ? 1 : 0));
}

// Position and scale keys of the object nodes (assimp sorts keys like lib3ds
// and makes up one key for a track that has none).
void PeerTest::compare_assimp_animation() {
    if (!assimp_->HasAnimations()) return;
    const aiAnimation* anim = assimp_->mAnimations[0];
    for (unsigned c = 0; c < anim->mNumChannels; ++c) {
        const aiNodeAnim* ch = anim->mChannels[c];
        const TrackNode* node = nullptr;
        for (TrackNode* n = full_->keyframer; n && !node; n = n->next)
            if (n->type == node_object && name_of(n) && ch->mNodeName == aiString(name_of(n)))
                node = n;
        if (!node) continue;
        SCOPED_TRACE(ch->mNodeName.C_Str());
        std::vector<Key*> pos = as_sorted(node->tracks[slot_position]);
        if (!pos.empty()) {
            ASSERT_EQ(pos.size(), ch->mNumPositionKeys);
            for (unsigned i = 0; i < ch->mNumPositionKeys; ++i) {
                const aiVector3D& v = ch->mPositionKeys[i].mValue;
                float file[3] = {v.x, v.y, v.z};
                expect_file_vector(pos[i]->val, file, 1e-5f * (1 + magnitude(file)));
                EXPECT_EQ(pos[i]->frame, static_cast<float>(ch->mPositionKeys[i].mTime));
            }
        }
        std::vector<Key*> scl = as_sorted(node->tracks[slot_object_scale]);
        if (!scl.empty()) {
            ASSERT_EQ(scl.size(), ch->mNumScalingKeys);
            for (unsigned i = 0; i < ch->mNumScalingKeys; ++i) {
                const aiVector3D& v = ch->mScalingKeys[i].mValue;
                float file[3] = {v.x, v.y, v.z};
                expect_file_vector(scl[i]->val, file, 1e-5f * (1 + magnitude(file)));
            }
        }
        std::vector<Key*> rot = as_sorted(node->tracks[slot_object_rotation]);
        if (!rot.empty()) {
            EXPECT_EQ(rot.size(), ch->mNumRotationKeys);
        }
    }
}

TEST_P(PeerTest, ReadsTheSameSceneAsLib3dsAndAssimp) {
    int expected = expected_code();
    ASSERT_EQ(world_code_, expected);
    ASSERT_EQ(code_, expected);
    if (expected != err_ok) return;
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
    {
        SCOPED_TRACE("assimp meshes");
        compare_assimp_meshes();
    }
    {
        SCOPED_TRACE("assimp animation");
        compare_assimp_animation();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PeerTest, testing::ValuesIn(scene_sources(false)), test_name);

// In compatibility mode every file loads, under its own name, and holds what
// lib3ds counts in it. An instance copy (an object the keyframer made that is
// not a dummy) is one of the file's meshes again, so it is left out of the
// mesh counts; it is one of the keyframer's nodes, so those counts agree.
class CompatPeerTest : public testing::TestWithParam<Source> {};

TEST_P(CompatPeerTest, LoadsAndCountsAsLib3ds) {
    const Source& s = GetParam();
    std::string path =
        s.path.empty() ? write_temp(test_name({GetParam(), 0}) + ".compat.3ds", s.make()) : s.path;
    Lib3ds file(lib3ds_file_load(path.c_str()), lib3ds_file_free);
    ASSERT_NE(file, nullptr);
    scene_init(opt_compat | opt_hierarchy | opt_morph);
    OwnedScene ours;
    ASSERT_EQ(scene_load(path.c_str(), ours.scene), err_ok);
    scene_done();

    size_t meshes = 0, faces = 0, vertices = 0;
    for (Object* o : objects(ours.scene)) {
        if (o->flags & object_dummy || o->id >= 1024) continue;
        ++meshes;
        faces += size_t(o->num_faces);
        vertices += size_t(o->num_vertices);
    }
    size_t their_meshes = 0, their_faces = 0, their_vertices = 0;
    for (Lib3dsMesh* m = file->meshes; m; m = m->next) {
        ++their_meshes;
        their_faces += m->faces;
        their_vertices += m->points;
    }
    auto length = [](auto* list) {
        size_t n = 0;
        for (; list; list = list->next) ++n;
        return n;
    };
    EXPECT_EQ(meshes, their_meshes);
    EXPECT_EQ(faces, their_faces);
    EXPECT_EQ(vertices, their_vertices);
    EXPECT_EQ(records<Material>(ours.scene, world_material).size(), length(file->materials));
    EXPECT_EQ(records<Camera>(ours.scene, world_camera).size(), length(file->cameras));
    EXPECT_EQ(records<Light>(ours.scene, world_light).size(), length(file->lights));
    EXPECT_EQ(track_nodes(ours.scene).size(), count_nodes(file->nodes));
}

INSTANTIATE_TEST_SUITE_P(Files, CompatPeerTest, testing::ValuesIn(scene_sources(false)), test_name);

}  // namespace
}  // namespace scene_io_test
