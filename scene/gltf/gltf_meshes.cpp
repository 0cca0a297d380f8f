// Writes an object's vertices, faces and morph targets as a glTF mesh.
#include "scene/gltf/gltf_meshes.h"

#include <map>

#include "scene/gltf/gltf_axes.h"
#include "scene/gltf/gltf_names.h"
#include "scene/gltf/gltf_sampling.h"

namespace gltf_detail {

using json = nlohmann::json;

int write_mesh(const Object* o, const std::vector<int32_t>& targets_of, BufferWriter& w,
               MaterialWriter& materials, json& meshes) {
    const int32_t nv = o->vertices ? o->num_vertices : 0;
    const int32_t nf = o->faces ? o->num_faces : 0;
    if (nv <= 0 || nf <= 0) return -1;

    std::vector<float> positions(size_t(nv) * 3), normals(size_t(nv) * 3), uv(size_t(nv) * 2);
    bool has_normals = false, has_uv = false;
    for (int32_t i = 0; i < nv; ++i) {
        const Vertex& v = o->vertices[i];
        D3 p = point_to_gltf(v.pos);
        positions[i * 3] = float(p.x);
        positions[i * 3 + 1] = float(p.y);
        positions[i * 3 + 2] = float(p.z);
        has_normals = has_normals || v.normal.x != 0 || v.normal.y != 0 || v.normal.z != 0;
        has_uv = has_uv || v.u != 0 || v.v != 0;
        uv[i * 2] = v.u;
        uv[i * 2 + 1] = 1.0f - v.v;
    }
    json attributes = {{"POSITION", w.floats(positions, 3, gl_array_buffer, true)}};
    if (has_normals) {
        for (int32_t i = 0; i < nv; ++i) {
            // The engine's normals follow its left-handed axes; in glTF's they
            // are turned to the side the faces' winding makes the front.
            const Vector& n = o->vertices[i].normal;
            D3 g = unit({-double(n.x), -double(n.y), double(n.z)});
            // glTF takes unit normals only; a degenerate face's vertex gets one
            // that points up.
            if (length(g) == 0) g = {0, 1, 0};
            normals[i * 3] = float(g.x);
            normals[i * 3 + 1] = float(g.y);
            normals[i * 3 + 2] = float(g.z);
        }
        attributes["NORMAL"] = w.floats(normals, 3, gl_array_buffer, false);
    }
    if (has_uv) attributes["TEXCOORD_0"] = w.floats(uv, 2, gl_array_buffer, false);

    json targets = json::array();
    for (int32_t id : targets_of) {
        const Object* partner = morph_partner(id, o);
        std::vector<float> delta(size_t(nv) * 3, 0.0f);
        if (partner) {
            for (int32_t i = 0; i < nv; ++i) {
                D3 a = point_to_gltf(o->vertices[i].pos);
                D3 b = point_to_gltf(partner->vertices[i].pos);
                delta[i * 3] = float(b.x - a.x);
                delta[i * 3 + 1] = float(b.y - a.y);
                delta[i * 3 + 2] = float(b.z - a.z);
            }
        }
        targets.push_back({{"POSITION", w.floats(delta, 3, gl_array_buffer, true)}});
    }

    std::vector<const Material*> order;
    std::map<const Material*, std::vector<uint32_t>> groups;
    for (int32_t j = 0; j < nf; ++j) {
        const Face& f = o->faces[j];
        if (f.a < 0 || f.a >= nv || f.b < 0 || f.b >= nv || f.c < 0 || f.c >= nv) continue;
        auto [it, fresh] = groups.try_emplace(f.mat);
        if (fresh) order.push_back(f.mat);
        it->second.insert(it->second.end(), {uint32_t(f.a), uint32_t(f.b), uint32_t(f.c)});
    }
    if (order.empty()) return -1;
    json primitives = json::array();
    for (const Material* m : order) {
        json p = {{"attributes", attributes}, {"indices", w.indices(groups[m], uint32_t(nv))}};
        int mi = materials.index(m);
        if (mi >= 0) p["material"] = mi;
        if (!targets.empty()) p["targets"] = targets;
        primitives.push_back(p);
    }
    json mesh = {{"primitives", primitives}};
    if (o->name) mesh["name"] = utf8_name(o->name);
    if (!targets.empty()) mesh["weights"] = std::vector<float>(targets.size(), 0.0f);
    meshes.push_back(mesh);
    return int(meshes.size()) - 1;
}

}  // namespace gltf_detail
