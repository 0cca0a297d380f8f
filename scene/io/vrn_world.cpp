// The world loader of the native format: cameras, lights, objects, materials
// and the ambient colour, appended to the world list in file order.
#include <cstdlib>
#include <initializer_list>
#include <memory>

#include "scene/engine.h"
#include "scene/errors.h"
#include "scene/io/bulk_array.h"
#include "scene/io/vrn.h"
#include "scene/io/vrn_format.h"
#include "scene/io/vrn_load.h"

namespace vrn {

namespace {

constexpr size_t vertex_bytes = 20;  // pos, u, v
constexpr size_t face_bytes = 20;    // a, b, c, flags, material

// Frees a record that is not in the world list yet, with what it owns.
struct RecordFree {
    void operator()(Camera* c) const { release(c->name, c); }
    void operator()(Light* l) const { release(l->name, l); }
    void operator()(Ambient* a) const { release(a->name, a); }
    void operator()(Object* o) const {
        std::free(o->vertices);
        std::free(o->faces);
        release(o->name, o);
    }
    void operator()(Material* m) const {
        std::free(m->texture.filename);
        std::free(m->bump.filename);
        std::free(m->reflection.filename);
        release(m->name, m);
    }
    static void release(char* name, void* record) {
        std::free(name);
        std::free(record);
    }
};

template <typename T>
using Pending = std::unique_ptr<T, RecordFree>;

template <typename T>
Pending<T> new_record() {
    return Pending<T>(static_cast<T*>(std::calloc(1, sizeof(T))));
}

// Hands a completely read record over to the world list.
template <typename T>
int append(uint32_t type, Pending<T>& record) {
    if (scene_add_world(static_cast<int32_t>(type), record.get()) != err_ok) return err_nomem;
    record.release();
    return err_ok;
}

int read_camera(Reader& r, Scene*) {
    auto c = new_record<Camera>();
    if (!c) return err_nomem;
    if (int err = read_name(r, &c->name)) return err;
    if (!r.i32(&c->id) || !r.i32(&c->parent1) || !r.i32(&c->parent2) || !r.vector(&c->position) ||
        !r.vector(&c->target) || !r.f32(&c->fov) || !r.f32(&c->roll))
        return err_badfile;
    return append(world_camera, c);
}

int read_light(Reader& r, Scene*) {
    auto l = new_record<Light>();
    if (!l) return err_nomem;
    if (int err = read_name(r, &l->name)) return err;
    if (!r.i32(&l->id) || !r.i32(&l->parent1) || !r.i32(&l->parent2) || !r.i32(&l->kind) ||
        !r.vector(&l->position))
        return err_badfile;
    if (l->kind == light_spot &&
        (!r.vector(&l->target) || !r.f32(&l->roll) || !r.f32(&l->hotspot) || !r.f32(&l->falloff)))
        return err_badfile;
    if (!r.color(&l->color)) return err_badfile;
    return append(world_light, l);
}

int read_vertices(Reader& r, Object* o) {
    o->vertices = static_cast<Vertex*>(
        scene_io::bulk_array(static_cast<size_t>(o->num_vertices) * sizeof(Vertex)));
    if (!o->vertices) return err_nomem;
    for (int32_t i = 0; i < o->num_vertices; ++i) {
        Vertex& v = o->vertices[i];
        v = Vertex{};
        if (!r.vector(&v.pos) || !r.f32(&v.u) || !r.f32(&v.v)) return err_badfile;
    }
    return err_ok;
}

bool valid_index(int32_t index, const Object* o) { return index >= 0 && index < o->num_vertices; }

// The faces' material records are found once the whole world is there
// (bind_materials).
int read_faces(Reader& r, Object* o) {
    o->faces =
        static_cast<Face*>(scene_io::bulk_array(static_cast<size_t>(o->num_faces) * sizeof(Face)));
    if (!o->faces) return err_nomem;
    for (int32_t j = 0; j < o->num_faces; ++j) {
        Face& f = o->faces[j];
        f = Face{};
        if (!r.i32(&f.a) || !r.i32(&f.b) || !r.i32(&f.c) || !r.i32(&f.flags) || !r.i32(&f.material))
            return err_badfile;
        // An index outside the vertex list would point the face outside the array.
        if (!valid_index(f.a, o) || !valid_index(f.b, o) || !valid_index(f.c, o))
            return err_badfile;
        f.pa = &o->vertices[f.a];
        f.pb = &o->vertices[f.b];
        f.pc = &o->vertices[f.c];
    }
    return err_ok;
}

// The counts are checked against the bytes left before anything is allocated:
// a cut or forged count must not make the loader ask for gigabytes.
bool counts_fit(const Reader& r, const Object* o) {
    if (o->num_vertices < 0 || o->num_faces < 0) return false;
    if (o->flags & object_dummy) return o->num_vertices == 0 && o->num_faces == 0;
    size_t need = static_cast<size_t>(o->num_vertices) * vertex_bytes +
                  static_cast<size_t>(o->num_faces) * face_bytes;
    return need <= r.left();
}

// A dummy has no geometry in the file and none after loading; one whose counts
// say otherwise is refused, since everything that walks a mesh goes by the
// counts. translate, scale, rotate and matrix stay zero until the update.
int read_object(Reader& r, Scene*) {
    auto o = new_record<Object>();
    if (!o) return err_nomem;
    if (int err = read_name(r, &o->name)) return err;
    if (!r.i32(&o->id) || !r.i32(&o->parent) || !r.i32(&o->num_vertices) || !r.i32(&o->num_faces) ||
        !r.i32(&o->flags) || !r.vector(&o->pivot) || !counts_fit(r, o.get()))
        return err_badfile;
    if (o->num_vertices > 0)
        if (int err = read_vertices(r, o.get())) return err;
    if (o->num_faces > 0)
        if (int err = read_faces(r, o.get())) return err;
    return append(world_object, o);
}

int read_map(Reader& r, MaterialMap* map) {
    if (int err = read_name(r, &map->filename)) return err;
    if (!r.i32(&map->flags) || !r.f32(&map->u_scale) || !r.f32(&map->v_scale) ||
        !r.f32(&map->u_offset) || !r.f32(&map->v_offset) || !r.f32(&map->angle))
        return err_badfile;
    return err_ok;
}

int read_material(Reader& r, Scene*) {
    auto m = new_record<Material>();
    if (!m) return err_nomem;
    if (int err = read_name(r, &m->name)) return err;
    if (!r.i32(&m->id) || !r.i32(&m->shading) || !r.i32(&m->flags) || !r.color(&m->ambient) ||
        !r.color(&m->diffuse) || !r.color(&m->specular) || !r.f32(&m->shininess) ||
        !r.f32(&m->shin_strength) || !r.f32(&m->transparency) || !r.f32(&m->trans_falloff) ||
        !r.f32(&m->refblur) || !r.f32(&m->self_illum))
        return err_badfile;
    for (MaterialMap* map : {&m->texture, &m->bump, &m->reflection})
        if (int err = read_map(r, map)) return err;
    return append(world_material, m);
}

int read_ambient(Reader& r, Scene*) {
    auto a = new_record<Ambient>();
    if (!a) return err_nomem;
    if (int err = read_name(r, &a->name)) return err;
    if (!r.i32(&a->id) || !r.color(&a->color)) return err_badfile;
    return append(world_ambient, a);
}

constexpr BodyEntry world_table[] = {
    {chunk_camera, read_camera},     {chunk_light, read_light},     {chunk_object, read_object},
    {chunk_material, read_material}, {chunk_ambient, read_ambient},
};

// Every face's `mat` is the material whose id the face names, or null when no
// material has it: a record of another kind with that id is no material, and
// a renderer reading it as one would read past its end. Done after the whole
// world is read, so that the order of the records does not matter. Faces come
// in runs of one material, so the last lookup is kept.
void bind_materials(Scene* scene, WorldNode* first) {
    for (WorldNode* node = first; node; node = node->next) {
        if (node->type != world_object) continue;
        auto* o = static_cast<Object*>(node->record);
        int32_t last_id = 0;
        Material* last = nullptr;
        for (int32_t j = 0; o->faces && j < o->num_faces; ++j) {
            Face& f = o->faces[j];
            if (j == 0 || f.material != last_id) {
                last_id = f.material;
                last = static_cast<Material*>(find_record_by_id(scene, last_id, world_material));
            }
            f.mat = last;
        }
    }
}

}  // namespace

int load_vrn_world(std::FILE* stream) {
    Scene* scene = nullptr;
    if (scene_get_current(&scene) != err_ok || !scene) return err_notloaded;
    WorldNode* before = scene->world_tail;
    if (int err = walk_chunks(stream, scene, world_table)) return err;
    bind_materials(scene, before ? before->next : scene->world);
    return err_ok;
}

}  // namespace vrn
