// Writes an object's vertices, faces, smoothing and morph targets as a glTF mesh.
#include "scene/gltf/gltf_meshes.h"

#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include "scene/gltf/gltf_axes.h"
#include "scene/gltf/gltf_names.h"
#include "scene/gltf/gltf_sampling.h"

namespace gltf_detail {

namespace {

using json = nlohmann::json;

// The object's usable part: the vertices with finite positions and the faces
// whose corners are all among them, renumbered, with their smoothing masks.
// `object` is a copy of the original's header pointing at these arrays, as the
// engine's smoothing takes it.
struct CleanMesh {
    // Its vertex, face and smoothing pointers lead into the vectors below, so growing those or
    // copying the whole struct would leave it pointing at the wrong memory.
    Object object{};
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    std::vector<uint32_t> masks;
    std::vector<int32_t> original;  // per kept vertex: its index in the object
};

void clean(const Object* o, CleanMesh* out, Repairs* repairs) {
    const int32_t nv = o->num_vertices, nf = o->num_faces;
    // Maps an object's vertex number to its kept number, with -1 for one left out. If vertex 1 of
    // four is bad the table is 0, -1, 1, 2: face (0, 2, 3) becomes (0, 1, 2), and face (0, 1, 2)
    // is dropped.
    std::vector<int32_t> index(size_t(nv), -1);
    for (int32_t i = 0; i < nv; ++i) {
        if (!finite(o->vertices[i].pos)) {
            ++repairs->vertices;
            continue;
        }
        index[i] = int32_t(out->vertices.size());
        out->vertices.push_back(o->vertices[i]);
        out->original.push_back(i);
    }
    for (int32_t j = 0; j < nf; ++j) {
        Face f = o->faces[j];
        // The range test must come before the lookup, which would otherwise read outside the
        // table. The repair count covers only faces lost to a non-finite vertex.
        if (f.a < 0 || f.a >= nv || f.b < 0 || f.b >= nv || f.c < 0 || f.c >= nv) continue;
        if (index[f.a] < 0 || index[f.b] < 0 || index[f.c] < 0) {
            ++repairs->faces;
            continue;
        }
        f.a = index[f.a];
        f.b = index[f.b];
        f.c = index[f.c];
        out->faces.push_back(f);
        // Masks are pushed together with faces, so mask j still belongs to face j after the
        // dropped ones are gone.
        if (o->smoothing) out->masks.push_back(o->smoothing[j]);
    }
    // The header is copied only now that the vectors have stopped growing, since a push could move
    // their storage. The copied counts and pointers still describe the original arrays and are all
    // replaced.
    out->object = *o;
    out->object.num_vertices = int32_t(out->vertices.size());
    out->object.num_faces = int32_t(out->faces.size());
    out->object.vertices = out->vertices.data();
    out->object.faces = out->faces.data();
    out->object.smoothing = o->smoothing ? out->masks.data() : nullptr;
}

// The vertices written: each a copy of a clean vertex, with its normal, and
// the three of each clean face.
struct Corners {
    // An index into the clean vertices, which can occur several times when smoothing splits a
    // vertex.
    std::vector<int32_t> source;
    std::vector<Vector> normals;  // empty without normals
    std::vector<int32_t> corners;
};

void split_by_smoothing(const CleanMesh& m, bool with_normals, Corners* out) {
    const int32_t nv = m.object.num_vertices, nf = m.object.num_faces;
    // Without normals nothing has to be split, so each clean vertex is written once and the faces
    // keep their corner numbers.
    if (!with_normals) {
        for (int32_t i = 0; i < nv; ++i) out->source.push_back(i);
        for (const Face& f : m.faces) out->corners.insert(out->corners.end(), {f.a, f.b, f.c});
        return;
    }
    SmoothMesh sm{};
    const int err = scene_smooth_normals(&m.object, &sm);
    if (err != err_ok) throw std::bad_alloc();  // the faces are in range: memory ran out
    // The results are copied out before the engine's arrays are freed. Corners hold three entries
    // for each clean face, in face order, which write_mesh relies on when it groups them by
    // material.
    out->source.assign(sm.source, sm.source + sm.num_vertices);
    out->normals.assign(sm.normals, sm.normals + sm.num_vertices);
    out->corners.assign(sm.corners, sm.corners + size_t(nf) * 3);
    scene_free_smooth(&sm);
}

void put(std::vector<float>& out, size_t i, const D3& p) {
    out[i * 3] = float(p.x);
    out[i * 3 + 1] = float(p.y);
    out[i * 3 + 2] = float(p.z);
}

json attributes_of(const CleanMesh& m, const Corners& c, BufferWriter& w, Repairs* repairs) {
    const size_t n = c.source.size();
    std::vector<float> positions(n * 3), uv(n * 2);
    // Each kept vertex's mapping once, so that a split vertex is counted once.
    std::vector<float> u(m.vertices.size()), v(m.vertices.size());
    bool has_uv = false;
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const Vertex& x = m.vertices[i];
        u[i] = std::isfinite(x.u) ? x.u : 0.0f;
        v[i] = std::isfinite(x.v) ? x.v : 0.0f;
        // Each bad coordinate counts for itself, so a vertex with both u and v non-finite adds 2.
        repairs->mapping += !std::isfinite(x.u) + !std::isfinite(x.v);
        // Mapping that is 0 throughout is taken as no mapping, and TEXCOORD_0 is then left out.
        has_uv = has_uv || u[i] != 0 || v[i] != 0;
    }
    for (size_t i = 0; i < n; ++i) {
        const int32_t s = c.source[i];
        put(positions, i, point_to_gltf(m.vertices[s].pos));
        uv[i * 2] = u[s];
        // The file's v runs up and glTF's runs down, so 0.25 becomes 0.75.
        uv[i * 2 + 1] = 1.0f - v[s];
    }
    json attributes = {{"POSITION", w.floats(positions, 3, gl_array_buffer, true)}};
    if (!c.normals.empty()) {
        std::vector<float> normals(n * 3);
        for (size_t i = 0; i < n; ++i) {
            // The engine's normals follow its left-handed axes; in glTF's they
            // are turned to the side the faces' winding makes the front.
            const Vector& k = c.normals[i];
            D3 g = unit({-double(k.x), -double(k.y), double(k.z)});
            // glTF takes unit normals only; a degenerate face's vertex gets one
            // that points up.
            if (!(length(g) > 0.5)) g = {0, 1, 0};
            // The length test above is written as a negation so that a NaN length, for which every
            // comparison is false, also gets the upward normal.
            put(normals, i, g);
        }
        attributes["NORMAL"] = w.floats(normals, 3, gl_array_buffer, false);
    }
    if (has_uv) attributes["TEXCOORD_0"] = w.floats(uv, 2, gl_array_buffer, false);
    return attributes;
}

json morph_targets(const Object* o, const CleanMesh& m, const Corners& c,
                   const std::vector<int32_t>& ids, BufferWriter& w, Repairs* repairs) {
    json targets = json::array();
    const size_t n = c.source.size();
    for (int32_t id : ids) {
        const Object* partner = morph_partner(id, o);
        // The offsets start at 0 and stay so when there is no partner. The target is still
        // written, so that target k always belongs to the k-th id.
        std::vector<float> delta(n * 3, 0.0f);
        for (size_t i = 0; partner && i < n; ++i) {
            // Two steps lead back from a written vertex to the object's own numbering: first to
            // the clean vertex, then to the original. The partner is read at that same original
            // number, so it needs at least as many vertices as the object.
            const int32_t v = m.original[c.source[i]];
            D3 a = point_to_gltf(o->vertices[v].pos);
            D3 b = point_to_gltf(partner->vertices[v].pos);
            const float d[3] = {float(b.x - a.x), float(b.y - a.y), float(b.z - a.z)};
            for (int k = 0; k < 3; ++k) {
                // A bad component keeps its 0 while the vertex's other components are still
                // written.
                if (std::isfinite(d[k])) {
                    delta[i * 3 + k] = d[k];
                } else {
                    ++repairs->morph;
                }
            }
        }
        targets.push_back({{"POSITION", w.floats(delta, 3, gl_array_buffer, true)}});
    }
    return targets;
}

}  // namespace

// Normals, mapping, materials and smoothing are not mixed in, though same_geometry compares them.
// Equal geometry therefore always gives equal digests, but equal digests must still be confirmed
// with same_geometry.
uint64_t geometry_digest(const Object* o) {
    // FNV-1a over the bytes that same_geometry compares.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    const int32_t nv = o->vertices ? o->num_vertices : 0, nf = o->faces ? o->num_faces : 0;
    mix(&nv, sizeof nv);
    mix(&nf, sizeof nf);
    for (int32_t i = 0; i < nv; ++i) mix(&o->vertices[i].pos, sizeof(Vector));
    // Reads the three corners as one run of bytes, so a, b and c must stay adjacent and in this
    // order in Face.
    for (int32_t j = 0; j < nf; ++j) mix(&o->faces[j].a, 3 * sizeof(int32_t));
    return h;
}

bool same_geometry(const Object* a, const Object* b) {
    // A missing array counts as empty whatever its number says, just as in the digest.
    const int32_t nv = a->vertices ? a->num_vertices : 0, nf = a->faces ? a->num_faces : 0;
    if (nv != (b->vertices ? b->num_vertices : 0) || nf != (b->faces ? b->num_faces : 0))
        return false;
    // Requiring both or neither to have smoothing is what allows the face loop to read b's masks
    // after testing only a's.
    if ((a->smoothing == nullptr) != (b->smoothing == nullptr)) return false;
    for (int32_t i = 0; i < nv; ++i) {
        const Vertex &x = a->vertices[i], &y = b->vertices[i];
        // Comparing bytes makes a NaN equal to itself, so an object with bad coordinates still
        // matches its copy; 0 and -0 differ.
        if (std::memcmp(&x.pos, &y.pos, sizeof(Vector)) != 0 ||
            std::memcmp(&x.normal, &y.normal, sizeof(Vector)) != 0 ||
            std::memcmp(&x.u, &y.u, sizeof(float)) != 0 ||
            std::memcmp(&x.v, &y.v, sizeof(float)) != 0)
            return false;
    }
    for (int32_t j = 0; j < nf; ++j) {
        const Face &f = a->faces[j], &g = b->faces[j];
        // Materials are compared by address, not by their values.
        if (f.a != g.a || f.b != g.b || f.c != g.c || f.mat != g.mat) return false;
        if (a->smoothing && a->smoothing[j] != b->smoothing[j]) return false;
    }
    return true;
}

int write_mesh(const Object* o, const std::vector<int32_t>& target_ids, BufferWriter& w,
               MaterialWriter& materials, json& meshes, Repairs* repairs) {
    const int32_t nv = o->vertices ? o->num_vertices : 0;
    const int32_t nf = o->faces ? o->num_faces : 0;
    if (nv <= 0 || nf <= 0) return -1;
    CleanMesh m;
    clean(o, &m, repairs);
    // Returns before the buffer, the materials or the mesh list are touched, though the repairs
    // are already counted for the warning.
    if (m.faces.empty()) return -1;
    // Normals are written when the scene has them (loaded with opt_normals).
    bool with_normals = false;
    for (int32_t i = 0; i < nv && !with_normals; ++i) {
        const Vector& k = o->vertices[i].normal;
        with_normals = k.x != 0 || k.y != 0 || k.z != 0;
    }
    Corners c;
    split_by_smoothing(m, with_normals, &c);
    // The attributes and targets go into the buffer once, and every primitive below refers to the
    // same ones; only the indices differ.
    const json attributes = attributes_of(m, c, w, repairs);
    const json targets = morph_targets(o, m, c, target_ids, w, repairs);

    std::vector<const Material*> order;
    std::map<const Material*, std::vector<uint32_t>> groups;
    for (size_t j = 0; j < m.faces.size(); ++j) {
        // The map sorts materials by address, which can change from run to run, so the order of
        // first use is kept separately. Faces with materials A, B, A give two primitives: A with 6
        // indices, then B with 3.
        auto [it, fresh] = groups.try_emplace(m.faces[j].mat);
        if (fresh) order.push_back(m.faces[j].mat);
        for (int k = 0; k < 3; ++k) it->second.push_back(uint32_t(c.corners[j * 3 + k]));
    }
    json primitives = json::array();
    for (const Material* mat : order) {
        json p = {{"attributes", attributes},
                  {"indices", w.indices(groups[mat], uint32_t(c.source.size()))}};
        // A face without a material gives -1, and its primitive then names none.
        int mi = materials.index(mat);
        if (mi >= 0) p["material"] = mi;
        if (!targets.empty()) p["targets"] = targets;
        primitives.push_back(p);
    }
    json mesh = {{"primitives", primitives}};
    if (o->name) mesh["name"] = utf8_name(o->name);
    // One weight for each target, all 0, so the mesh rests in its own shape until an animation
    // changes them.
    if (!targets.empty()) mesh["weights"] = std::vector<float>(targets.size(), 0.0f);
    meshes.push_back(mesh);
    return int(meshes.size()) - 1;
}

}  // namespace gltf_detail
