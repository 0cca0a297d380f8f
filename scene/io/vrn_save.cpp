// The saver of the native format. The file is put together in memory and
// written in one piece, so that each chunk's length is known when its header is
// written and the stream need not seek; every write is checked.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "scene/engine.h"
#include "scene/errors.h"
#include "scene/io/vrn.h"
#include "scene/io/vrn_format.h"
#include "scene/io/vrn_load.h"

namespace vrn {

namespace {

class Writer {
public:
    void u16(uint16_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<uint8_t>(v >> shift));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v) {
        uint32_t raw;
        std::memcpy(&raw, &v, sizeof raw);
        u32(raw);
    }
    void floats(const float* v, int n) {
        for (int i = 0; i < n; ++i) f32(v[i]);
    }
    void vector(const Vector& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    void color(const Color& c) {
        f32(c.r);
        f32(c.g);
        f32(c.b);
    }
    void raw(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }
    // A missing name is written as an empty one. A name the loaders would refuse
    // is refused here: the file could not be read back.
    bool name(const char* text) {
        size_t n = text ? std::strlen(text) : 0;
        if (n >= name_buffer_bytes) return false;
        raw(text ? text : "", n);
        bytes_.push_back(0);
        return true;
    }

    // Writes a chunk header with a length to be filled in by end_chunk.
    size_t begin_chunk(uint16_t id) {
        u16(id);
        u32(0);
        return bytes_.size();
    }
    void end_chunk(size_t body_start) {
        size_t length = bytes_.size() - body_start;
        // A body of 4 GB or more (a mesh of some 200 million vertices) has no
        // length field that could hold it.
        if (length > UINT32_MAX) oversized_ = true;
        for (int i = 0; i < 4; ++i)
            bytes_[body_start - 4 + i] = static_cast<uint8_t>(length >> (8 * i));
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    bool oversized() const { return oversized_; }

private:
    std::vector<uint8_t> bytes_;
    bool oversized_ = false;
};

// ---- world ------------------------------------------------------------------

bool write_camera(Writer& w, const Camera* c) {
    if (!w.name(c->name)) return false;
    w.i32(c->id);
    w.i32(c->parent1);
    w.i32(c->parent2);
    w.vector(c->position);
    w.vector(c->target);
    w.f32(c->fov);
    w.f32(c->roll);
    return true;
}

bool write_light(Writer& w, const Light* l) {
    if (!w.name(l->name)) return false;
    w.i32(l->id);
    w.i32(l->parent1);
    w.i32(l->parent2);
    w.i32(l->kind);
    w.vector(l->position);
    if (l->kind == light_spot) {
        w.vector(l->target);
        w.f32(l->roll);
        w.f32(l->hotspot);
        w.f32(l->falloff);
    }
    w.color(l->color);
    return true;
}

// The counts written are those of the arrays written: a dummy has none, and an
// object whose arrays scene_free_mesh took keeps its counts but has nothing to
// write. Hidden and morph are states of the update, not of the file.
bool write_object(Writer& w, const Object* o) {
    if (!w.name(o->name)) return false;
    const bool dummy = o->flags & object_dummy;
    const int32_t vertices = dummy || !o->vertices ? 0 : o->num_vertices;
    const int32_t faces = dummy || !o->faces ? 0 : o->num_faces;
    w.i32(o->id);
    w.i32(o->parent);
    w.i32(vertices);
    w.i32(faces);
    w.i32(o->flags & ~(object_hidden | object_morph));
    w.vector(o->pivot);
    if (dummy) return true;
    for (int32_t i = 0; i < vertices; ++i) {
        const Vertex& v = o->vertices[i];
        w.vector(v.pos);
        w.f32(v.u);
        w.f32(v.v);
    }
    for (int32_t j = 0; j < faces; ++j) {
        const Face& f = o->faces[j];
        for (int32_t value : {f.a, f.b, f.c, f.flags, f.material}) w.i32(value);
    }
    return true;
}

bool write_map(Writer& w, const MaterialMap& map) {
    if (!w.name(map.filename)) return false;
    w.i32(map.flags);
    for (float value : {map.u_scale, map.v_scale, map.u_offset, map.v_offset, map.angle})
        w.f32(value);
    return true;
}

bool write_material(Writer& w, const Material* m) {
    if (!w.name(m->name)) return false;
    w.i32(m->id);
    w.i32(m->shading);
    w.i32(m->flags);
    w.color(m->ambient);
    w.color(m->diffuse);
    w.color(m->specular);
    for (float value : {m->shininess, m->shin_strength, m->transparency, m->trans_falloff,
                        m->refblur, m->self_illum})
        w.f32(value);
    return write_map(w, m->texture) && write_map(w, m->bump) && write_map(w, m->reflection);
}

bool write_ambient(Writer& w, const Ambient* a) {
    if (!w.name(a->name)) return false;
    w.i32(a->id);
    w.color(a->color);
    return true;
}

bool write_world_body(Writer& w, const WorldNode* node) {
    const void* r = node->record;
    switch (node->type) {
        case world_camera:
            return write_camera(w, static_cast<const Camera*>(r));
        case world_light:
            return write_light(w, static_cast<const Light*>(r));
        case world_object:
            return write_object(w, static_cast<const Object*>(r));
        case world_material:
            return write_material(w, static_cast<const Material*>(r));
        case world_ambient:
            return write_ambient(w, static_cast<const Ambient*>(r));
        default:
            return true;
    }
}

const WorldChunk* world_chunk_of(uint32_t type) {
    for (const WorldChunk& c : world_chunks)
        if (c.world_type == type) return &c;
    return nullptr;
}

// Nodes of an unknown type or without a record have nothing to write.
bool write_world(Writer& w, const Scene* scene) {
    for (const WorldNode* node = scene->world; node; node = node->next) {
        const WorldChunk* chunk = world_chunk_of(node->type);
        if (!chunk || !node->record) continue;
        size_t body = w.begin_chunk(chunk->chunk);
        if (!write_world_body(w, node)) return false;
        w.end_chunk(body);
    }
    return true;
}

// ---- keyframer ----------------------------------------------------------------

// The key count is that of the list itself.
void write_track(Writer& w, const Track* track, TrackForm form) {
    int32_t count = 0;
    for (const Key* k = track ? track->keys : nullptr; k; k = k->next) ++count;
    w.i32(count);
    if (count == 0) return;
    w.i32(track->flags);
    for (const Key* k = track->keys; k; k = k->next) {
        w.f32(k->frame);
        switch (form) {
            case form_scalar:
                w.f32(k->val[0]);
                break;
            case form_vector:
                w.floats(k->val, 3);
                break;
            case form_rotation:
                w.floats(k->val, 4);
                break;
            case form_plain:
                w.i32(key_get_int(k));
                break;
        }
        if (form == form_plain) continue;
        for (float value : {k->tension, k->bias, k->continuity, k->ease_to, k->ease_from})
            w.f32(value);
    }
}

int32_t record_id(const TrackNode* node) {
    const void* r = node->record;
    switch (node->type) {
        case node_camera:
        case node_camera_target:
            return static_cast<const Camera*>(r)->id;
        case node_light:
        case node_spotlight:
        case node_light_target:
            return static_cast<const Light*>(r)->id;
        case node_object:
            return static_cast<const Object*>(r)->id;
        case node_ambient:
            return static_cast<const Ambient*>(r)->id;
        default:
            return -1;
    }
}

// An id that no world record of the kind carries. Any id may be a record's, -1
// included (the native loaders take ids as they are), so one is looked for.
int32_t absent_id(const Scene* scene, uint32_t world_type) {
    int32_t id = -1;
    while (find_record_by_id(scene, id, world_type)) --id;
    return id;
}

// A node without a world record (an ambient node of a 3DS file whose name was
// not "$AMBIENT$") is written with an id that names no record of its kind, and
// comes back without one.
void write_node(Writer& w, const Scene* scene, const TrackNode* node, const NodeChunk& kind) {
    w.i32(node->id);
    w.i32(node->parent ? node->parent->id : -1);
    w.i32(node->record ? record_id(node) : absent_id(scene, kind.world_type));
    for (int32_t i = 0; i < kind.num_tracks; ++i)
        write_track(w, node->tracks ? node->tracks[i] : nullptr, kind.tracks[i]);
}

void write_keyframer(Writer& w, const Scene* scene) {
    size_t body = w.begin_chunk(chunk_frames);
    w.f32(scene->frame_start);
    w.f32(scene->frame_end);
    w.end_chunk(body);
    for (const TrackNode* node = scene->keyframer; node; node = node->next) {
        const NodeChunk* kind = node_chunk_of_type(node->type);
        if (!kind) continue;
        body = w.begin_chunk(kind->chunk);
        write_node(w, scene, node, *kind);
        w.end_chunk(body);
    }
}

// 0, 7 for a name too long to be read back, 256 for a chunk too long for its
// length field.
int build_file(Writer& w, const Scene* scene) {
    w.raw(magic, sizeof magic);
    w.i32(format_version);
    w.i32(scene->keyframer ? flag_world | flag_keyframer : flag_world);
    if (!write_world(w, scene)) return err_badname;
    if (scene->keyframer) write_keyframer(w, scene);
    return w.oversized() ? err_internal : err_ok;
}

}  // namespace

int save_vrn(std::FILE* stream) {
    Scene* scene = nullptr;
    scene_get_current(&scene);
    if (!scene) return err_internal;
    if (!scene->world) return err_notloaded;
    Writer w;
    try {
        if (int err = build_file(w, scene)) return err;
    } catch (const std::bad_alloc&) {
        return err_nomem;
    }
    const std::vector<uint8_t>& bytes = w.bytes();
    // The stream's buffer is flushed here, so that a full disk is seen now and
    // not only by the fclose whose result the dispatch does not look at.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
        std::fflush(stream) != 0)
        return err_internal;
    return err_ok;
}

}  // namespace vrn
