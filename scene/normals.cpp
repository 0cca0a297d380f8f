// Face and averaged vertex normals of a mesh.
#include "scene/normals.h"
#include <cstdlib>
#include "scene/engine.h"
#include "scene/vecmath.h"

namespace {

void face_normals(Object* object, Vector Vertex::*from, Vector Face::*face_out) {
    for (int32_t j = 0; j < object->num_faces; ++j) {
        Face* face = &object->faces[j];
        Vector e1, e2, n;
        vec_sub(&(face->pa->*from), &(face->pb->*from), &e1);
        vec_sub(&(face->pb->*from), &(face->pc->*from), &e2);
        vec_cross(&e1, &e2, &n);
        vec_normalize(&n, &(face->*face_out));
    }
}

bool in_range(int32_t index, int32_t count) { return index >= 0 && index < count; }

}  // namespace

// Each vertex averages the normals of its faces in face order. Going through the
// faces once and adding each face's normal to its (distinct) vertices makes every
// vertex sum the same values in the same order as a search of all faces per
// vertex would, so the results are equal bit for bit, in time linear in the
// vertices plus faces instead of their product.
void normals_rule(Object* object, Vector Vertex::*from, Vector Face::*face_out,
                  Vector Vertex::*vertex_out) {
    if (!object->vertices || !object->faces) return;
    face_normals(object, from, face_out);
    const int32_t n = object->num_vertices;
    for (int32_t v = 0; v < n; ++v) vec_zero(&(object->vertices[v].*vertex_out));
    // Without memory for the counts the sums are normalized unscaled: the same
    // directions, rounding aside.
    auto* counts = static_cast<int32_t*>(std::calloc(n > 0 ? n : 1, sizeof(int32_t)));
    for (int32_t j = 0; j < object->num_faces; ++j) {
        const Face* face = &object->faces[j];
        const int32_t corners[3] = {face->a, face->b, face->c};
        for (int k = 0; k < 3; ++k) {
            int32_t v = corners[k];
            bool repeated = (k > 0 && v == corners[0]) || (k > 1 && v == corners[1]);
            if (repeated || !in_range(v, n)) continue;
            Vector* sum = &(object->vertices[v].*vertex_out);
            vec_add(sum, &(face->*face_out), sum);
            if (counts) counts[v] += 1;
        }
    }
    for (int32_t v = 0; v < n; ++v) {
        Vector* sum = &(object->vertices[v].*vertex_out);
        if (counts && counts[v] > 0) vec_scale(sum, 1.0f / static_cast<float>(counts[v]), sum);
        vec_normalize(sum, sum);
    }
    std::free(counts);
}

void scene_compute_normals(Object* object) {
    normals_rule(object, &Vertex::pos, &Face::normal, &Vertex::normal);
}
