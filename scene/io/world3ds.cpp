// The world half of the 3DS reader: materials, meshes, lights and cameras.
#include <cstddef>
#include <cstdlib>

#include "scene/engine.h"
#include "scene/errors.h"
#include "scene/io/bulk_array.h"
#include "scene/io/chunk_ids.h"
#include "scene/io/chunk_walk.h"
#include "scene/io/reader3ds.h"
#include "scene/io/record_lookup.h"
#include "scene/vecmath.h"

namespace io3ds {

namespace {

template <typename T>
T* current(Walk& w, uint32_t type) {
    return w.current_type == type ? static_cast<T*>(w.current) : nullptr;
}

// A new record of `T` named after the name buffer, with the next id, appended to
// the world list and made the current record. Nothing is left allocated when
// this fails.
template <typename T>
int new_record(Walk& w, uint32_t type, T** out) {
    T* record = static_cast<T*>(std::calloc(1, sizeof(T)));
    char* name = scene_strdup(w.name);
    if (!record || !name || scene_add_world(static_cast<int32_t>(type), record) != err_ok) {
        std::free(record);
        std::free(name);
        return err_nomem;
    }
    record->name = name;
    record->id = w.id_counter++;
    w.current = record;
    w.current_type = type;
    *out = record;
    return err_ok;
}

// ---- meshes ---------------------------------------------------------------

int named_object(Walk& w) { return w.read_name() ? err_ok : err_badfile; }

int triangle_mesh(Walk& w) {
    Object* object;
    if (int err = new_record(w, world_object, &object)) return err;
    object->parent = -1;
    return err_ok;
}

// Vertex and face arrays are filled field by field rather than cleared first:
// on big meshes clearing them costs as much as reading them.
int vertex_list(Walk& w) {
    Object* object = current<Object>(w, world_object);
    uint16_t n;
    // A second list would leave the faces pointing into the freed first one.
    if (!object || object->vertices || !w.u16(&n) || w.left() < size_t{n} * 12) return err_badfile;
    if (n == 0) return err_ok;
    auto* vertices = static_cast<Vertex*>(scene_io::bulk_array(n * sizeof(Vertex)));
    if (!vertices) return err_nomem;
    for (int i = 0; i < n; ++i) {
        Vertex& v = vertices[i];
        w.vector(&v.pos);
        v.tpos = v.normal = v.tnormal = Vector{0, 0, 0};
        v.u = v.v = 0;
    }
    object->vertices = vertices;
    object->num_vertices = n;
    return err_ok;
}

int face_list(Walk& w) {
    Object* object = current<Object>(w, world_object);
    uint16_t n;
    if (!object || object->faces || !w.u16(&n) || w.left() < size_t{n} * 8) return err_badfile;
    if (n == 0) return err_ok;
    auto* faces = static_cast<Face*>(scene_io::bulk_array(n * sizeof(Face)));
    if (!faces) return err_nomem;
    Vertex* vertices = object->vertices;
    const uint32_t count = static_cast<uint32_t>(object->num_vertices);
    const uint8_t* at = w.data + w.pos;
    for (int i = 0; i < n; ++i, at += 8) {
        uint32_t a = at[0] | at[1] << 8, b = at[2] | at[3] << 8, c = at[4] | at[5] << 8;
        uint32_t flags = at[6] | at[7] << 8;
        // Indices past the vertex list (or a face list before it) would point
        // the face outside the vertex array.
        if (a >= count || b >= count || c >= count) {
            std::free(faces);
            return err_badfile;
        }
        Face& f = faces[i];
        f.a = static_cast<int32_t>(a);
        f.b = static_cast<int32_t>(b);
        f.c = static_cast<int32_t>(c);
        f.flags = (flags & 0x8 ? 1 : 0) | (flags & 0x10 ? 2 : 0);
        f.material = 0;
        f.pa = vertices + a;
        f.pb = vertices + b;
        f.pc = vertices + c;
        f.mat = nullptr;
        f.normal = f.tnormal = Vector{0, 0, 0};
    }
    w.pos += size_t{n} * 8;
    object->faces = faces;
    object->num_faces = n;
    return err_ok;
}

// One mask per face. The chunk was once passed over wherever it stood, so one
// outside a mesh or one that does not cover every face is passed over still,
// rather than refusing a file that loaded before; a second list replaces the
// first.
int smoothing(Walk& w) {
    Object* object = current<Object>(w, world_object);
    const size_t n = object ? static_cast<size_t>(object->num_faces) : 0;
    if (n == 0 || w.left() < n * 4) return err_ok;
    auto* masks = static_cast<uint32_t*>(scene_io::bulk_array(n * sizeof(uint32_t)));
    if (!masks) return err_nomem;
    for (size_t i = 0; i < n; ++i) masks[i] = w.u32_at(w.pos + i * 4);
    w.pos += n * 4;
    std::free(object->smoothing);
    object->smoothing = masks;
    return err_ok;
}

void assign_material(Object* object, Material* material, const Walk& w, size_t at, int n) {
    for (int i = 0; i < n; ++i, at += 2) {
        Face& face = object->faces[w.u16_at(at)];
        face.material = material->id;
        face.mat = material;
    }
}

int face_material(Walk& w) {
    Object* object = current<Object>(w, world_object);
    uint16_t n;
    if (!object || !w.read_name() || !w.u16(&n) || w.left() < size_t{n} * 2) return err_badfile;
    if (w.compat) {
        // Other programs write a group before the material it names, or name
        // an empty or missing one: the names are settled after the walk.
        for (size_t at = w.pos; at < w.pos + size_t{n} * 2; at += 2)
            if (w.u16_at(at) >= object->num_faces) return err_badfile;
        w.face_groups.push_back({object, w.name, w.pos, n});
        return err_ok;
    }
    auto* material = static_cast<Material*>(find_record(w.scene, w.name, world_material));
    if (!material) return err_internal;
    for (int i = 0; i < n; ++i, w.pos += 2) {
        uint16_t face = w.u16_at(w.pos);
        if (face >= object->num_faces) return err_badfile;
        object->faces[face].material = material->id;
        object->faces[face].mat = material;
    }
    return err_ok;
}

int mapping(Walk& w) {
    Object* object = current<Object>(w, world_object);
    uint16_t n;
    if (!object || !w.u16(&n) || n > object->num_vertices || w.left() < size_t{n} * 8)
        return err_badfile;
    for (int i = 0; i < n; ++i, w.pos += 8) {
        object->vertices[i].u = w.f32_at(w.pos);
        object->vertices[i].v = w.f32_at(w.pos + 4);
    }
    return err_ok;
}

// The matrix's axes are the mesh's local axes in world space; the vertices,
// stored in world space, are brought into the local frame. The axes are
// taken X, Z, Y after the exchange of y and z, so that the rows stay in the
// engine's axis order.
int mesh_matrix(Walk& w) {
    Object* object = current<Object>(w, world_object);
    Vector x_axis, y_axis, z_axis, origin;
    if (!object || !w.vector(&x_axis) || !w.vector(&y_axis) || !w.vector(&z_axis) ||
        !w.vector(&origin))
        return err_badfile;
    Matrix m;
    mat_identity(&m);
    const Vector* rows[3] = {&x_axis, &z_axis, &y_axis};
    for (int r = 0; r < 3; ++r) {
        m.m[r][0] = rows[r]->x;
        m.m[r][1] = rows[r]->y;
        m.m[r][2] = rows[r]->z;
    }
    // An axis of length zero leaves the identity in m.
    mat_invscale(&m, &m);
    for (int i = 0; i < object->num_vertices; ++i) {
        Vector& pos = object->vertices[i].pos;
        Vector local;
        vec_sub(&pos, &origin, &local);
        mat_mul_point(&m, &local, &pos);
    }
    return err_ok;
}

// ---- lights and cameras ---------------------------------------------------

int light(Walk& w) {
    Vector position;
    if (!w.vector(&position)) return err_badfile;
    Light* light;
    if (int err = new_record(w, world_light, &light)) return err;
    light->parent1 = light->parent2 = -1;
    light->kind = light_omni;
    light->position = position;
    return err_ok;
}

int spotlight(Walk& w) {
    Light* light = current<Light>(w, world_light);
    Vector target;
    float hotspot, falloff;
    if (!light || !w.vector(&target) || !w.f32(&hotspot) || !w.f32(&falloff)) return err_badfile;
    light->target = target;
    light->hotspot = hotspot;
    light->falloff = falloff;
    light->roll = 0;
    light->kind = light_spot;
    return err_ok;
}

int switched_off(Walk& w) {
    if (Light* light = current<Light>(w, world_light)) light->flags |= light_off;
    return err_ok;
}

int multiplier(Walk& w) {
    Light* light = current<Light>(w, world_light);
    float value;
    if (!light || !w.f32(&value)) return err_ok;
    light->multiplier = value;
    light->flags |= light_multiplied;
    return err_ok;
}

struct StandardLens {
    float lens;  // millimetres
    float fov;   // degrees
};

constexpr StandardLens standard_lenses[] = {
    {15, 115}, {20, 94.28571f}, {24, 84},  {28, 76.36364f}, {35, 63},
    {50, 46},  {85, 28},        {135, 18}, {200, 12},
};

float lens_to_fov(float lens) {
    for (const StandardLens& s : standard_lenses)
        if (lens == s.lens) return s.fov;
    return 15 / lens * 160;
}

int camera(Walk& w) {
    Vector position, target;
    float bank, lens;
    if (!w.vector(&position) || !w.vector(&target) || !w.f32(&bank) || !w.f32(&lens))
        return err_badfile;
    Camera* camera;
    if (int err = new_record(w, world_camera, &camera)) return err;
    camera->parent1 = camera->parent2 = -1;
    camera->position = position;
    camera->target = target;
    camera->roll = bank;
    camera->fov = lens_to_fov(lens);
    return err_ok;
}

// ---- materials ------------------------------------------------------------

int material(Walk& w) {
    Material* material = static_cast<Material*>(std::calloc(1, sizeof(Material)));
    if (!material || scene_add_world(world_material, material) != err_ok) {
        std::free(material);
        return err_nomem;
    }
    material->id = w.id_counter++;
    w.current = material;
    w.current_type = world_material;
    return err_ok;
}

int material_name(Walk& w) {
    Material* material = current<Material>(w, world_material);
    if (!material || !w.read_name()) return err_badfile;
    char* name = scene_strdup(w.name);
    if (!name) return err_nomem;
    std::free(material->name);
    material->name = name;
    return err_ok;
}

int shading(Walk& w) {
    Material* material = current<Material>(w, world_material);
    uint16_t value;
    if (!material || !w.u16(&value)) return err_badfile;
    material->shading = value;
    return err_ok;
}

template <int32_t flag>
int material_flag(Walk& w) {
    Material* material = current<Material>(w, world_material);
    if (!material) return err_badfile;
    material->flags |= flag;
    return err_ok;
}

// Colour, percentage and map chunks write into a field chosen by the chunk
// whose sub-chunks are being walked; under any other parent their value is read
// and dropped.
struct Target {
    uint16_t parent;
    uint32_t type;  // the kind of record the field belongs to
    size_t offset;
};

constexpr Target color_targets[] = {
    {chunk3ds::light, world_light, offsetof(Light, color)},
    {chunk3ds::mat_ambient, world_material, offsetof(Material, ambient)},
    {chunk3ds::mat_diffuse, world_material, offsetof(Material, diffuse)},
    {chunk3ds::mat_specular, world_material, offsetof(Material, specular)},
};

constexpr Target percent_targets[] = {
    {chunk3ds::mat_shininess, world_material, offsetof(Material, shininess)},
    {chunk3ds::mat_shin_strength, world_material, offsetof(Material, shin_strength)},
    {chunk3ds::mat_transparency, world_material, offsetof(Material, transparency)},
    {chunk3ds::mat_trans_falloff, world_material, offsetof(Material, trans_falloff)},
    {chunk3ds::mat_refblur, world_material, offsetof(Material, refblur)},
    {chunk3ds::mat_self_illum, world_material, offsetof(Material, self_illum)},
};

constexpr Target map_targets[] = {
    {chunk3ds::texture_map, world_material, offsetof(Material, texture)},
    {chunk3ds::bump_map, world_material, offsetof(Material, bump)},
    {chunk3ds::reflection_map, world_material, offsetof(Material, reflection)},
};

// The field for the current parent chunk, or null when the value is dropped;
// 3 when the parent calls for a record that is not the current one.
template <typename T, size_t n>
int resolve(Walk& w, const Target (&targets)[n], T** out) {
    *out = nullptr;
    for (const Target& t : targets) {
        if (t.parent != w.parent_id) continue;
        if (w.current_type != t.type) return err_badfile;
        *out = reinterpret_cast<T*>(static_cast<char*>(w.current) + t.offset);
    }
    return err_ok;
}

int color_f(Walk& w) {
    float r, g, b;
    if (!w.f32(&r) || !w.f32(&g) || !w.f32(&b)) return err_badfile;
    Color* color;
    if (int err = resolve(w, color_targets, &color)) return err;
    if (color) *color = {r, g, b};
    return err_ok;
}

int color_24(Walk& w) {
    uint8_t r, g, b;
    if (!w.u8(&r) || !w.u8(&g) || !w.u8(&b)) return err_badfile;
    Color* color;
    if (int err = resolve(w, color_targets, &color)) return err;
    constexpr double scale = 0.00392156862745098;  // 1 / 255
    if (color)
        *color = {static_cast<float>(r * scale), static_cast<float>(g * scale),
                  static_cast<float>(b * scale)};
    return err_ok;
}

int percent(Walk& w) {
    uint16_t value;
    if (!w.u16(&value)) return err_badfile;
    float* field;
    if (int err = resolve(w, percent_targets, &field)) return err;
    if (field) *field = static_cast<float>(value * 0.01);
    return err_ok;
}

int map_filename(Walk& w) {
    if (!w.read_name()) return err_badfile;
    MaterialMap* map;
    if (int err = resolve(w, map_targets, &map)) return err;
    if (!map) return err_ok;
    char* name = scene_strdup(w.name);
    if (!name) return err_nomem;
    std::free(map->filename);
    map->filename = name;
    return err_ok;
}

int map_tiling(Walk& w) {
    uint16_t value;
    if (!w.u16(&value)) return err_badfile;
    MaterialMap* map;
    if (int err = resolve(w, map_targets, &map)) return err;
    if (map) map->flags = value;
    return err_ok;
}

template <float MaterialMap::*field>
int map_value(Walk& w) {
    float value;
    if (!w.f32(&value)) return err_badfile;
    MaterialMap* map;
    if (int err = resolve(w, map_targets, &map)) return err;
    if (map) map->*field = value;
    return err_ok;
}

constexpr ChunkEntry world_table[] = {
    // Containers.
    {chunk3ds::main, true, nullptr},
    {chunk3ds::editor, true, nullptr},
    {chunk3ds::project, true, nullptr},
    {chunk3ds::material_library, true, nullptr},
    {chunk3ds::background_color, true, nullptr},
    {chunk3ds::ambient_light, true, nullptr},
    {chunk3ds::container_4f00, true, nullptr},
    {chunk3ds::mat_ambient, true, nullptr},
    {chunk3ds::mat_diffuse, true, nullptr},
    {chunk3ds::mat_specular, true, nullptr},
    {chunk3ds::mat_shininess, true, nullptr},
    {chunk3ds::mat_shin_strength, true, nullptr},
    {chunk3ds::mat_transparency, true, nullptr},
    {chunk3ds::mat_trans_falloff, true, nullptr},
    {chunk3ds::mat_refblur, true, nullptr},
    {chunk3ds::mat_self_illum, true, nullptr},
    {chunk3ds::texture_map, true, nullptr},
    {chunk3ds::bump_map, true, nullptr},
    {chunk3ds::reflection_map, true, nullptr},
    // Passed over.
    {chunk3ds::point_flags, false, nullptr},
    {chunk3ds::mesh_color, false, nullptr},
    {chunk3ds::mesh_texture_info, false, nullptr},
    {chunk3ds::viewport_layout, false, nullptr},
    // Data.
    {chunk3ds::named_object, true, named_object},
    {chunk3ds::triangle_mesh, true, triangle_mesh},
    {chunk3ds::vertex_list, false, vertex_list},
    {chunk3ds::face_list, true, face_list},
    {chunk3ds::face_material, false, face_material},
    {chunk3ds::smoothing, false, smoothing},
    {chunk3ds::mapping, false, mapping},
    {chunk3ds::mesh_matrix, false, mesh_matrix},
    {chunk3ds::light, true, light},
    {chunk3ds::spotlight, false, spotlight},
    // Once passed over: wherever they stand they never refuse a file.
    {chunk3ds::light_off, false, switched_off},
    {chunk3ds::light_multiplier, false, multiplier},
    {chunk3ds::camera, false, camera},
    {chunk3ds::material, true, material},
    {chunk3ds::material_name, false, material_name},
    {chunk3ds::mat_shading, false, shading},
    {chunk3ds::mat_two_sided, false, material_flag<material_twosided>},
    {chunk3ds::mat_soften, false, material_flag<material_soften>},
    {chunk3ds::mat_wireframe, false, material_flag<material_wireframe>},
    {chunk3ds::mat_additive, false, material_flag<material_transparency_add>},
    {chunk3ds::color_f, false, color_f},
    {chunk3ds::color_24, false, color_24},
    {chunk3ds::percent, false, percent},
    {chunk3ds::map_file, false, map_filename},
    {chunk3ds::map_tiling, false, map_tiling},
    {chunk3ds::map_u_scale, false, map_value<&MaterialMap::u_scale>},
    {chunk3ds::map_v_scale, false, map_value<&MaterialMap::v_scale>},
    {chunk3ds::map_u_offset, false, map_value<&MaterialMap::u_offset>},
    {chunk3ds::map_v_offset, false, map_value<&MaterialMap::v_offset>},
    {chunk3ds::map_angle, false, map_value<&MaterialMap::angle>},
};

// Compatibility mode: the face groups, once every material is known. A group
// whose material is empty or missing leaves its faces without one.
int resolve_face_groups(Walk& w) {
    for (const Walk::FaceGroup& g : w.face_groups) {
        if (g.material.empty()) continue;
        auto* material =
            static_cast<Material*>(find_record(w.scene, g.material.c_str(), world_material));
        if (material) assign_material(g.object, material, w, g.pos, g.count);
    }
    return err_ok;
}

}  // namespace

int load_3ds_world(std::FILE* stream) {
    Walk walk;
    if (scene_get_current(&walk.scene) != err_ok || !walk.scene) return err_notloaded;
    walk.compat = (scene_get_options() & opt_compat) != 0;
    return read_3ds(stream, walk, world_table, walk.compat ? resolve_face_groups : nullptr);
}

}  // namespace io3ds
