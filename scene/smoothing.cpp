// Vertex normals by smoothing group, splitting the vertices where groups meet.
#include "scene/smoothing.h"
#include <cstdlib>
#include <cstring>
#include "scene/errors.h"
#include "scene/vecmath.h"

namespace {

// A malloc'd array that frees itself unless handed on.
template <typename T>
struct Array {
    T* data = nullptr;
    explicit Array(size_t n) : data(static_cast<T*>(std::malloc((n > 0 ? n : 1) * sizeof(T)))) {}
    ~Array() { std::free(data); }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    T* take() {
        T* out = data;
        data = nullptr;
        return out;
    }
    T& operator[](size_t i) { return data[i]; }
};

// One smoothing mask met at a vertex: the sum of its faces' normals, in face
// order, and the vertex made for it.
struct MaskSum {
    uint32_t mask;
    Vector sum;
    int32_t count;
    int32_t vertex;  // -1 until a face of this mask is reached
};

// The corners of a face naming vertex v (a degenerate face may name it twice).
void set_corners(const Face& f, int32_t v, int32_t id, int32_t* corners) {
    if (f.a == v) corners[0] = id;
    if (f.b == v) corners[1] = id;
    if (f.c == v) corners[2] = id;
}

}  // namespace

// The arithmetic is that of scene_compute_normals (the same vector operations in
// the same order: sums in face order, scaled by the count, normalized), so that a
// mesh in one group, or one without masks, gets its normals bit for bit.
int scene_smooth_normals(const Object* object, SmoothMesh* out) {
    if (!object || !out) return err_nullptr;
    *out = {};
    const int32_t nv = object->vertices && object->num_vertices > 0 ? object->num_vertices : 0;
    const int32_t nf = nv > 0 && object->faces && object->num_faces > 0 ? object->num_faces : 0;
    const Face* faces = object->faces;
    const uint32_t* masks = object->smoothing;
    for (int32_t j = 0; j < nf; ++j) {
        const Face& f = faces[j];
        if (f.a < 0 || f.a >= nv || f.b < 0 || f.b >= nv || f.c < 0 || f.c >= nv)
            return err_badparam;
    }

    // Every vertex once, then at most one split per face corner.
    const size_t capacity = size_t(nv) + size_t(nf) * 3;
    Array<int32_t> source(capacity), corners(size_t(nf) * 3);
    Array<Vector> normals(capacity), face_normals(nf);
    // The faces around each vertex, in face order: face_of[start[v] .. start[v + 1]).
    Array<int32_t> start(size_t(nv) + 1), face_of(size_t(nf) * 3);
    if (!source.data || !corners.data || !normals.data || !face_normals.data || !start.data ||
        !face_of.data)
        return err_nomem;

    for (int32_t j = 0; j < nf; ++j) {
        const Face& f = faces[j];
        const Vertex* vs = object->vertices;
        Vector e1, e2, n;
        vec_sub(&vs[f.a].pos, &vs[f.b].pos, &e1);
        vec_sub(&vs[f.b].pos, &vs[f.c].pos, &e2);
        vec_cross(&e1, &e2, &n);
        vec_normalize(&n, &face_normals[j]);
    }
    for (int32_t v = 0; v <= nv; ++v) start[v] = 0;
    auto each_distinct = [&](const Face& f, auto&& fn) {
        fn(f.a);
        if (f.b != f.a) fn(f.b);
        if (f.c != f.a && f.c != f.b) fn(f.c);
    };
    for (int32_t j = 0; j < nf; ++j) each_distinct(faces[j], [&](int32_t v) { start[v + 1] += 1; });
    int32_t most = 0;
    for (int32_t v = 0; v < nv; ++v) {
        if (start[v + 1] > most) most = start[v + 1];
        start[v + 1] += start[v];
    }
    {
        Array<int32_t> fill(nv);
        if (!fill.data) return err_nomem;
        for (int32_t v = 0; v < nv; ++v) fill[v] = start[v];
        for (int32_t j = 0; j < nf; ++j)
            each_distinct(faces[j], [&](int32_t v) { face_of[fill[v]++] = j; });
    }

    Array<MaskSum> met(most);
    if (!met.data) return err_nomem;
    int32_t next = nv;
    for (int32_t v = 0; v < nv; ++v) {
        const int32_t* around = &face_of[start[v]];
        const int32_t count = start[v + 1] - start[v];
        source[v] = v;
        if (!masks) {
            Vector sum = {0, 0, 0};
            for (int32_t i = 0; i < count; ++i) vec_add(&sum, &face_normals[around[i]], &sum);
            if (count > 0) vec_scale(&sum, 1.0f / static_cast<float>(count), &sum);
            vec_normalize(&sum, &normals[v]);
            for (int32_t i = 0; i < count; ++i)
                set_corners(faces[around[i]], v, v, &corners[size_t(around[i]) * 3]);
            continue;
        }
        // The distinct masks around the vertex. Real meshes meet a handful at a
        // vertex; the search is linear in them.
        int32_t distinct = 0;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t j = around[i];
            if (masks[j] == 0) continue;
            int32_t k = 0;
            while (k < distinct && met[k].mask != masks[j]) ++k;
            if (k == distinct) met[distinct++] = {masks[j], {0, 0, 0}, 0, -1};
            vec_add(&met[k].sum, &face_normals[j], &met[k].sum);
            met[k].count += 1;
        }
        normals[v] = {0, 0, 0};
        // Vertex v itself goes to the first face; a face whose normal comes out
        // the same, bit for bit, as one already made here (coplanar flat faces,
        // overlapping masks that blend the same faces) shares that vertex.
        bool taken = false;
        const int32_t first_split = next;
        auto new_vertex = [&](const Vector& normal) {
            if (taken) {
                if (std::memcmp(&normals[v], &normal, sizeof normal) == 0) return v;
                for (int32_t id = first_split; id < next; ++id)
                    if (std::memcmp(&normals[id], &normal, sizeof normal) == 0) return id;
            }
            int32_t id = taken ? next++ : v;
            taken = true;
            source[id] = v;
            normals[id] = normal;
            return id;
        };
        for (int32_t i = 0; i < count; ++i) {
            const int32_t j = around[i];
            int32_t id;
            if (masks[j] == 0) {
                id = new_vertex(face_normals[j]);
            } else {
                int32_t k = 0;
                while (met[k].mask != masks[j]) ++k;
                if (met[k].vertex < 0) {
                    // Every face sharing a group with this mask's faces.
                    Vector sum = {0, 0, 0};
                    int32_t n = 0;
                    for (int32_t e = 0; e < distinct; ++e) {
                        if ((met[e].mask & met[k].mask) == 0) continue;
                        vec_add(&sum, &met[e].sum, &sum);
                        n += met[e].count;
                    }
                    vec_scale(&sum, 1.0f / static_cast<float>(n), &sum);
                    vec_normalize(&sum, &sum);
                    met[k].vertex = new_vertex(sum);
                }
                id = met[k].vertex;
            }
            set_corners(faces[j], v, id, &corners[size_t(j) * 3]);
        }
    }

    // The splits rarely reach the bound: give back what they left.
    if (next < static_cast<int32_t>(capacity)) {
        size_t used = next > 0 ? size_t(next) : 1;
        if (auto* s = static_cast<int32_t*>(std::realloc(source.data, used * sizeof(int32_t))))
            source.data = s;
        if (auto* n = static_cast<Vector*>(std::realloc(normals.data, used * sizeof(Vector))))
            normals.data = n;
    }
    out->num_vertices = next;
    out->source = source.take();
    out->normals = normals.take();
    out->corners = corners.take();
    return err_ok;
}

void scene_free_smooth(SmoothMesh* mesh) {
    if (!mesh) return;
    std::free(mesh->source);
    std::free(mesh->normals);
    std::free(mesh->corners);
    *mesh = {};
}
