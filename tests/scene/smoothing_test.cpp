// Normals by smoothing group: hard edges between groups, flat faces of group 0,
// one smooth surface in one group, and today's normals without groups.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>
#include "scene/scene.h"
#include "tests/scene/scene_builders.h"

namespace {

using namespace scene_test;

// A test's mesh, freed with everything it holds when the test ends.
struct ObjectFree {
    void operator()(Object* o) const {
        std::free(o->name);
        std::free(o->vertices);
        std::free(o->faces);
        std::free(o->smoothing);
        std::free(o);
    }
};
using HeldObject = std::unique_ptr<Object, ObjectFree>;

// The split mesh of an object, freed with the test.
struct Smooth {
    SmoothMesh mesh{};
    int err;
    explicit Smooth(const Object* o) : err(scene_smooth_normals(o, &mesh)) {}
    ~Smooth() { scene_free_smooth(&mesh); }
    const Vector& corner(int face, int k) const { return mesh.normals[mesh.corners[face * 3 + k]]; }
};

void set_masks(Object* o, const std::vector<uint32_t>& masks) {
    o->smoothing = static_cast<uint32_t*>(std::malloc(masks.size() * sizeof(uint32_t)));
    std::memcpy(o->smoothing, masks.data(), masks.size() * sizeof(uint32_t));
}

Vector unit(Vector v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

// The normal of a face as the engine orients it (corners a, b, c), computed here
// in doubles.
Vector face_normal(const Object* o, int j) {
    const Vector& a = o->vertices[o->faces[j].a].pos;
    const Vector& b = o->vertices[o->faces[j].b].pos;
    const Vector& c = o->vertices[o->faces[j].c].pos;
    double e1[3] = {a.x - b.x, a.y - b.y, a.z - b.z}, e2[3] = {b.x - c.x, b.y - c.y, b.z - c.z};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return {float(n[0] / l), float(n[1] / l), float(n[2] / l)};
}

// The largest difference of two vectors' components.
float gap(const Vector& a, const Vector& b) {
    return std::fmax(std::fabs(a.x - b.x), std::fmax(std::fabs(a.y - b.y), std::fabs(a.z - b.z)));
}

// A unit cube, two triangles a side.
Object* cube() {
    std::vector<Vector> p;
    for (int i = 0; i < 8; ++i) p.push_back({float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)});
    return new_object("Cube", 0, p,
                      {{0, 2, 3},
                       {0, 3, 1},
                       {4, 5, 7},
                       {4, 7, 6},
                       {0, 1, 5},
                       {0, 5, 4},
                       {2, 6, 7},
                       {2, 7, 3},
                       {0, 4, 6},
                       {0, 6, 2},
                       {1, 3, 7},
                       {1, 7, 5}});
}

TEST(Smoothing, CubeWithAGroupPerSideIsFlat) {
    Object* o = cube();
    HeldObject held_o(o);
    set_masks(o, {1, 1, 2, 2, 4, 4, 8, 8, 16, 16, 32, 32});
    Smooth s(o);
    ASSERT_EQ(s.err, err_ok);
    // Each corner of the cube meets three sides: three vertices each.
    EXPECT_EQ(s.mesh.num_vertices, 24);
    for (int j = 0; j < 12; ++j) {
        const Vector n = face_normal(o, j);
        // A side's normal is one of the axes.
        EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f, 1e-6f);
        const int32_t corners[3] = {o->faces[j].a, o->faces[j].b, o->faces[j].c};
        for (int k = 0; k < 3; ++k) {
            EXPECT_LT(gap(s.corner(j, k), n), 1e-6f);
            EXPECT_EQ(s.mesh.source[s.mesh.corners[j * 3 + k]], corners[k]);
        }
    }
    // The two triangles of a side share their diagonal's vertices.
    EXPECT_EQ(s.mesh.corners[0], s.mesh.corners[3]);
    EXPECT_EQ(s.mesh.corners[2], s.mesh.corners[4]);
}

// A UV sphere of radius 2 around the origin, wound outward.
Object* sphere(int rings, int segments) {
    std::vector<Vector> p = {{0, 0, 2}};
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            double th = M_PI * r / rings, ph = 2 * M_PI * s / segments;
            p.push_back({float(2 * std::sin(th) * std::cos(ph)),
                         float(2 * std::sin(th) * std::sin(ph)), float(2 * std::cos(th))});
        }
    p.push_back({0, 0, -2});
    const int south = int(p.size()) - 1;
    auto at = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    std::vector<std::array<int32_t, 3>> f;
    for (int s = 0; s < segments; ++s) f.push_back({0, at(1, s + 1), at(1, s)});
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            f.push_back({at(r, s), at(r, s + 1), at(r + 1, s)});
            f.push_back({at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
        }
    for (int s = 0; s < segments; ++s) f.push_back({south, at(rings - 1, s), at(rings - 1, s + 1)});
    return new_object("Sphere", 0, p, f);
}

TEST(Smoothing, SphereInOneGroupIsSmoothAndKeepsTheAveragedNormals) {
    Object* o = sphere(24, 32);
    HeldObject held_o(o);
    set_masks(o, std::vector<uint32_t>(o->num_faces, 0x10));
    Smooth s(o);
    ASSERT_EQ(s.err, err_ok);
    // No vertex splits: every face meeting at a vertex gives it the same normal.
    ASSERT_EQ(s.mesh.num_vertices, o->num_vertices);
    scene_compute_normals(o);
    int outward = 0;
    for (int v = 0; v < o->num_vertices; ++v) {
        EXPECT_EQ(std::memcmp(&s.mesh.normals[v], &o->vertices[v].normal, sizeof(Vector)), 0) << v;
        // Close to the radius through the vertex, and pointing out of the sphere
        // (the winding decides which way the engine's normals face).
        const Vector r = unit(o->vertices[v].pos);
        const Vector& n = s.mesh.normals[v];
        float dot = n.x * r.x + n.y * r.y + n.z * r.z;
        EXPECT_GT(std::fabs(dot), 0.995f) << v;
        outward += dot > 0 ? 1 : -1;
    }
    EXPECT_EQ(std::abs(outward), o->num_vertices);
    for (int j = 0; j < o->num_faces; ++j) {
        EXPECT_EQ(s.mesh.corners[j * 3], o->faces[j].a);
        EXPECT_EQ(s.mesh.corners[j * 3 + 2], o->faces[j].c);
    }
}

// Three faces fanned around vertex 0, folded at each shared edge, in groups as
// each case gives them.
TEST(Smoothing, FacesOfDifferentGroupsAtASharedVertex) {
    struct Case {
        const char* what;
        std::vector<uint32_t> masks;
        // For each face, the faces whose normals its corner at vertex 0 averages.
        std::vector<std::vector<int>> blends;
        int vertices;  // after the splits
    };
    const Case cases[] = {
        {"one group", {1, 1, 1}, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, 5},
        {"three groups", {1, 2, 4}, {{0}, {1}, {2}}, 5 + 2 + 2},
        {"group zero is flat", {0, 0, 0}, {{0}, {1}, {2}}, 5 + 2 + 2},
        {"flat beside a group", {8, 0, 8}, {{0, 2}, {1}, {0, 2}}, 5 + 1 + 2},
        // Face 1 shares a bit with both others; they share none with each other.
        {"masks that overlap", {1, 3, 2}, {{0, 1}, {0, 1, 2}, {1, 2}}, 5 + 2 + 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object* o = new_object(
            "Fan", 0,
            {{0, 0, 0}, {1, 0, 0.3f}, {0.5f, 1, 0}, {-0.7f, 0.6f, 0.5f}, {-0.2f, -1, 0.1f}},
            {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}});
        HeldObject held_o(o);
        set_masks(o, c.masks);
        Smooth s(o);
        ASSERT_EQ(s.err, err_ok);
        EXPECT_EQ(s.mesh.num_vertices, c.vertices);
        std::map<int32_t, int> used;
        for (int j = 0; j < 3; ++j) {
            Vector sum = {0, 0, 0};
            for (int g : c.blends[j]) {
                Vector n = face_normal(o, g);
                sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
            }
            EXPECT_LT(gap(s.corner(j, 0), unit(sum)), 1e-5f) << "face " << j;
            EXPECT_EQ(s.mesh.source[s.mesh.corners[j * 3]], 0);
            // The outer corners lie on one face or two, always of the source vertex.
            for (int k = 1; k < 3; ++k)
                EXPECT_EQ(s.mesh.source[s.mesh.corners[j * 3 + k]], (&o->faces[j].a)[k]);
            used[s.mesh.corners[j * 3]] += 1;
        }
        // Faces with the same blend share the vertex, and vertex 0 itself is
        // the first face's.
        EXPECT_EQ(s.mesh.corners[0], 0);
        for (int j = 1; j < 3; ++j)
            EXPECT_EQ(s.mesh.corners[j * 3] == s.mesh.corners[0], c.blends[j] == c.blends[0]) << j;
    }
}

TEST(Smoothing, WithoutMasksTheNormalsAreTodaysOnTheVerticesUnsplit) {
    // Shared, unused and repeated corners (a degenerate face).
    Object* o = new_object("Mesh", 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {5, 5, 5}},
                           {{0, 1, 2}, {0, 2, 3}, {1, 1, 3}, {2, 1, 3}});
    HeldObject held_o(o);
    Smooth s(o);
    ASSERT_EQ(s.err, err_ok);
    ASSERT_EQ(s.mesh.num_vertices, 5);
    scene_compute_normals(o);
    for (int v = 0; v < 5; ++v) {
        EXPECT_EQ(s.mesh.source[v], v);
        EXPECT_EQ(std::memcmp(&s.mesh.normals[v], &o->vertices[v].normal, sizeof(Vector)), 0) << v;
    }
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(s.mesh.corners[j * 3 + k], (&o->faces[j].a)[k]);
    // The unused vertex has no normal.
    EXPECT_EQ(s.mesh.normals[4].x, 0.0f);
}

TEST(Smoothing, RefusesWhatItCannotUse) {
    SmoothMesh m{};
    EXPECT_EQ(scene_smooth_normals(nullptr, &m), err_nullptr);
    Object* o = cube();
    HeldObject held_o(o);
    EXPECT_EQ(scene_smooth_normals(o, nullptr), err_nullptr);
    o->faces[5].b = 8;
    EXPECT_EQ(scene_smooth_normals(o, &m), err_badparam);
    EXPECT_EQ(m.source, nullptr);
    EXPECT_EQ(m.num_vertices, 0);
    // A mesh without faces keeps its vertices, with no normals.
    Object* bare = new_object("Bare", 0, {{1, 2, 3}});
    HeldObject held_bare(bare);
    Smooth s(bare);
    ASSERT_EQ(s.err, err_ok);
    EXPECT_EQ(s.mesh.num_vertices, 1);
    EXPECT_EQ(s.mesh.normals[0].z, 0.0f);
}

}  // namespace
