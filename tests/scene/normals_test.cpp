// Face and vertex normals: the set-up equals, bit for bit, the rule that
// searches every face for every vertex.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include "scene/scene.h"
#include "tests/scene/scene_builders.h"

namespace {

using namespace scene_test;

// The rule as written: for each vertex, every face that names it, once.
void literal_normals(Object* o) {
    for (int32_t j = 0; j < o->num_faces; ++j) {
        Face* f = &o->faces[j];
        Vector e1, e2, n;
        vec_sub(&f->pa->pos, &f->pb->pos, &e1);
        vec_sub(&f->pb->pos, &f->pc->pos, &e2);
        vec_cross(&e1, &e2, &n);
        vec_normalize(&n, &f->normal);
    }
    for (int32_t v = 0; v < o->num_vertices; ++v) {
        Vector sum = {0, 0, 0};
        int32_t count = 0;
        for (int32_t j = 0; j < o->num_faces; ++j) {
            const Face* f = &o->faces[j];
            if (f->a == v || f->b == v || f->c == v) {
                vec_add(&sum, &f->normal, &sum);
                count += 1;
            }
        }
        if (count > 0) vec_scale(&sum, 1.0f / static_cast<float>(count), &sum);
        vec_normalize(&sum, &o->vertices[v].normal);
    }
}

// A random mesh on a small grid of coordinates, so that faces share vertices,
// repeat corners (degenerate faces), lie flat or leave vertices unused.
Object* random_mesh(std::mt19937& rng, int vertices, int faces) {
    std::uniform_int_distribution<int> coord(-3, 3), index(0, vertices - 1), pick(0, 9);
    std::vector<Vector> positions;
    for (int i = 0; i < vertices; ++i)
        positions.push_back({coord(rng) * 0.37f, coord(rng) * 1.1f, coord(rng) * 0.05f});
    std::vector<std::array<int32_t, 3>> corners;
    for (int j = 0; j < faces; ++j) {
        std::array<int32_t, 3> f = {index(rng), index(rng), index(rng)};
        if (pick(rng) == 0) f[2] = f[0];  // a corner named twice
        if (pick(rng) == 1) f[1] = f[2] = f[0];
        corners.push_back(f);
    }
    return new_object("Mesh", 0, positions, corners);
}

TEST(Normals, LinearRuleEqualsSearchOfAllFaces) {
    std::mt19937 rng(1234);
    for (auto [vertices, faces] : {std::pair{3, 1}, {8, 12}, {30, 80}, {200, 150}, {50, 600}}) {
        Object* fast = random_mesh(rng, vertices, faces);
        Object* slow = new_object("Mesh", 0, {}, {});
        // The same mesh twice.
        slow->num_vertices = fast->num_vertices;
        slow->num_faces = fast->num_faces;
        slow->vertices = static_cast<Vertex*>(std::calloc(vertices, sizeof(Vertex)));
        slow->faces = static_cast<Face*>(std::calloc(faces, sizeof(Face)));
        std::memcpy(slow->vertices, fast->vertices, vertices * sizeof(Vertex));
        for (int j = 0; j < faces; ++j) {
            slow->faces[j] = fast->faces[j];
            slow->faces[j].pa = &slow->vertices[slow->faces[j].a];
            slow->faces[j].pb = &slow->vertices[slow->faces[j].b];
            slow->faces[j].pc = &slow->vertices[slow->faces[j].c];
        }
        scene_compute_normals(fast);
        literal_normals(slow);
        for (int v = 0; v < vertices; ++v)
            EXPECT_EQ(
                std::memcmp(&fast->vertices[v].normal, &slow->vertices[v].normal, sizeof(Vector)),
                0)
                << vertices << "/" << faces << " vertex " << v;
        for (int j = 0; j < faces; ++j)
            EXPECT_EQ(std::memcmp(&fast->faces[j].normal, &slow->faces[j].normal, sizeof(Vector)),
                      0)
                << vertices << "/" << faces << " face " << j;
        for (Object* o : {fast, slow}) {
            std::free(o->name);
            std::free(o->vertices);
            std::free(o->faces);
            std::free(o);
        }
    }
}

TEST(Normals, QuadAveragesItsTwoFaces) {
    // Two triangles folded along the diagonal 0-2: one facing +z, one facing +x.
    Object* o = new_object("Fold", 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, -1}},
                           {{0, 1, 2}, {1, 3, 2}});
    scene_compute_normals(o);
    EXPECT_NEAR(o->faces[0].normal.z, 1, 1e-6f);
    EXPECT_NEAR(o->faces[1].normal.x, 1, 1e-6f);
    // Vertices 1 and 2 lie on both faces: halfway between the two normals.
    const float h = std::sqrt(0.5f);
    for (int v : {1, 2}) {
        EXPECT_NEAR(o->vertices[v].normal.x, h, 1e-6f) << v;
        EXPECT_NEAR(o->vertices[v].normal.z, h, 1e-6f) << v;
    }
    EXPECT_NEAR(o->vertices[0].normal.z, 1, 1e-6f);
    EXPECT_NEAR(o->vertices[3].normal.x, 1, 1e-6f);
    std::free(o->name);
    std::free(o->vertices);
    std::free(o->faces);
    std::free(o);
}

}  // namespace
