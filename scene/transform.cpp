// The transform pass: boxes, vertices and normals of every
// object into camera (or world) space, morphing objects blended on the way.
#include "scene/engine.h"
#include "scene/engine_state.h"
#include "scene/normals.h"
#include "scene/update.h"
#include "scene/world_records.h"

namespace {

int32_t vertex_count(const Object* o) { return o->vertices ? o->num_vertices : 0; }
int32_t face_count(const Object* o) { return o->faces ? o->num_faces : 0; }

// tpos = m pos for every vertex. The matrix lives in locals so that the loop is
// a plain stream over the vertex array, bound by memory rather than by loads of
// the matrix after every store.
void transform_positions(const Matrix* matrix, Vertex* v, int32_t count) {
    const float m00 = matrix->m[0][0], m01 = matrix->m[0][1], m02 = matrix->m[0][2],
                m03 = matrix->m[0][3];
    const float m10 = matrix->m[1][0], m11 = matrix->m[1][1], m12 = matrix->m[1][2],
                m13 = matrix->m[1][3];
    const float m20 = matrix->m[2][0], m21 = matrix->m[2][1], m22 = matrix->m[2][2],
                m23 = matrix->m[2][3];
    for (int32_t i = 0; i < count; ++i) {
        const float x = v[i].pos.x, y = v[i].pos.y, z = v[i].pos.z;
        v[i].tpos.x = m00 * x + m01 * y + m02 * z + m03;
        v[i].tpos.y = m10 * x + m11 * y + m12 * z + m13;
        v[i].tpos.z = m20 * x + m21 * y + m22 * z + m23;
    }
}

void transform_normals(const Matrix* n, Object* object) {
    for (int32_t i = 0; i < vertex_count(object); ++i) {
        Vertex* v = &object->vertices[i];
        mat_mul_normal(n, &v->normal, &v->tnormal);
    }
    for (int32_t j = 0; j < face_count(object); ++j) {
        Face* f = &object->faces[j];
        mat_mul_normal(n, &f->normal, &f->tnormal);
    }
}

void transform_plain(const Matrix* m, const Matrix* n, Object* object) {
    mat_mul_point(&object->matrix, &object->bbox_min, &object->world_bbox_min);
    mat_mul_point(&object->matrix, &object->bbox_max, &object->world_bbox_max);
    transform_positions(m, object->vertices, vertex_count(object));
    if (option_set(opt_normals)) transform_normals(n, object);
}

// A morph partner by world id; null unless it is an object with at least as
// many vertices and faces as the morphing one, so that blending never reads
// past the partner's arrays.
const Object* morph_partner(int32_t id, const Object* object) {
    WorldNode* node = nullptr;
    scene_find_by_id(id, &node);
    const Object* partner = world_object_of(node);
    if (!partner || vertex_count(partner) < vertex_count(object) ||
        face_count(partner) < face_count(object))
        return nullptr;
    return partner;
}

void blend_normals(const Matrix* n, const Object* a, const Object* b, float t, Object* object) {
    for (int32_t i = 0; i < vertex_count(object); ++i) {
        Vector blended;
        vec_lerp(&a->vertices[i].normal, &b->vertices[i].normal, t, &blended);
        mat_mul_normal(n, &blended, &object->vertices[i].tnormal);
    }
    for (int32_t j = 0; j < face_count(object); ++j) {
        Vector blended;
        vec_lerp(&a->faces[j].normal, &b->faces[j].normal, t, &blended);
        mat_mul_normal(n, &blended, &object->faces[j].tnormal);
    }
}

void transform_morphed(const Matrix* m, const Matrix* n, const Object* a, const Object* b,
                       Object* object) {
    const float t = object->morph.alpha;
    Vector corner;
    vec_lerp(&a->bbox_min, &b->bbox_min, t, &corner);
    mat_mul_point(&object->matrix, &corner, &object->world_bbox_min);
    vec_lerp(&a->bbox_max, &b->bbox_max, t, &corner);
    mat_mul_point(&object->matrix, &corner, &object->world_bbox_max);
    for (int32_t i = 0; i < vertex_count(object); ++i) {
        Vector blended;
        vec_lerp(&a->vertices[i].pos, &b->vertices[i].pos, t, &blended);
        mat_mul_point(m, &blended, &object->vertices[i].tpos);
    }
    if (!option_set(opt_normals)) return;
    if (option_set(opt_normlerp))
        blend_normals(n, a, b, t, object);
    else if (option_set(opt_normcalc))
        normals_rule(object, &Vertex::tpos, &Face::tnormal, &Vertex::tnormal);
    else
        transform_normals(n, object);
}

void transform_object(const Camera* camera, Object* object) {
    engine_state.work.vertices += vertex_count(object);
    Matrix m, n;
    if (camera)
        mat_mul(&camera->matrix, &object->matrix, &m);
    else
        m = object->matrix;
    mat_normalize(&object->matrix, &n);
    if (option_set(opt_morph) && (object->flags & object_morph)) {
        const Object* a = morph_partner(object->morph.from, object);
        const Object* b = morph_partner(object->morph.to, object);
        // A partner that is missing or too small: the object keeps its own shape.
        if (a && b) {
            transform_morphed(&m, &n, a, b, object);
            return;
        }
    }
    transform_plain(&m, &n, object);
}

}  // namespace

void scene_transform() {
    if (!engine_state.scene) return;
    for (WorldNode* node = engine_state.scene->world; node; node = node->next)
        if (Object* object = world_object_of(node)) transform_object(engine_state.camera, object);
}
