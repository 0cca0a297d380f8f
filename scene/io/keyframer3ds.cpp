// The keyframer half of the 3DS reader: the frame range and the nodes of the
// hierarchy, bound by name to the world records they animate.
#include <cstdlib>
#include <cstring>

#include "scene/engine.h"
#include "scene/errors.h"
#include "scene/io/bulk_array.h"
#include "scene/io/chunk_ids.h"
#include "scene/io/chunk_walk.h"
#include "scene/io/reader3ds.h"
#include "scene/io/record_lookup.h"
#include "scene/io/track_chunk.h"
#include "scene/world_records.h"

namespace io3ds {

namespace {

// Node ids of dummies and of the ambient node are moved out of the way of the
// world ids of the file's own records.
constexpr int32_t keyframer_id_base = 1024;
constexpr uint32_t node_flag_hidden = 0x800;

// What each node chunk makes: its TrackNode type and the kind of world record
// it animates.
struct NodeKind {
    uint16_t chunk;
    uint32_t node_type;
    uint32_t world_type;
};

constexpr NodeKind node_kinds[] = {
    {chunk3ds::ambient_node, node_ambient, world_ambient},
    {chunk3ds::object_node, node_object, world_object},
    {chunk3ds::camera_node, node_camera, world_camera},
    {chunk3ds::camera_target_node, node_camera_target, world_camera},
    {chunk3ds::omni_node, node_light, world_light},
    {chunk3ds::light_target_node, node_light_target, world_light},
    {chunk3ds::spot_node, node_spotlight, world_light},
};

const NodeKind* node_kind(uint16_t chunk) {
    for (const NodeKind& k : node_kinds)
        if (k.chunk == chunk) return &k;
    return nullptr;
}

int32_t record_id(uint32_t node_type, const void* record) {
    switch (node_type) {
        case node_camera:
        case node_camera_target:
            return static_cast<const Camera*>(record)->id;
        case node_light:
        case node_spotlight:
        case node_light_target:
            return static_cast<const Light*>(record)->id;
        case node_object:
            return static_cast<const Object*>(record)->id;
        case node_ambient:
            return static_cast<const Ambient*>(record)->id;
        default:
            return -1;
    }
}

int frames(Walk& w) {
    uint32_t start, end;
    if (!w.u32(&start) || !w.u32(&end)) return err_badfile;
    w.scene->frame_start = static_cast<float>(start);
    w.scene->frame_end = static_cast<float>(end);
    return err_ok;
}

int node_id(Walk& w) {
    uint16_t id;
    if (!w.u16(&id)) return err_badfile;
    w.node_id = id;
    return err_ok;
}

// The two records that exist only in the keyframer, appended to the world list.
int new_ambient(Walk& w, void** out) {
    auto* ambient = static_cast<Ambient*>(std::calloc(1, sizeof(Ambient)));
    char* name = scene_strdup("$AMBIENT$");
    if (!ambient || !name || scene_add_world(world_ambient, ambient) != err_ok) {
        std::free(ambient);
        std::free(name);
        return err_nomem;
    }
    ambient->name = name;
    ambient->id = w.node_id + keyframer_id_base;
    *out = ambient;
    return err_ok;
}

// A dummy gets its name from the instance name chunk that follows.
int new_dummy(Walk& w, void** out) {
    auto* dummy = static_cast<Object*>(std::calloc(1, sizeof(Object)));
    if (!dummy || scene_add_world(world_object, dummy) != err_ok) {
        std::free(dummy);
        return err_nomem;
    }
    dummy->id = w.node_id + keyframer_id_base;
    dummy->parent = -1;
    dummy->flags = object_dummy;
    *out = dummy;
    return err_ok;
}

// The record a node of `kind` named as in the name buffer animates. The special
// names make records only in the node chunk they belong to; elsewhere they are
// names like any other.
int node_record(Walk& w, const NodeKind& kind, void** out) {
    if (kind.node_type == node_ambient && std::strcmp(w.name, "$AMBIENT$") == 0)
        return new_ambient(w, out);
    if (kind.node_type == node_object && std::strcmp(w.name, "$$$DUMMY") == 0)
        return new_dummy(w, out);
    if (w.compat && kind.node_type == node_object) {
        // An instance name may have renamed the mesh this node names.
        *out = nullptr;
        for (const Walk::MeshName& m : w.mesh_names)
            if (m.name == w.name) {
                *out = m.object;
                break;
            }
    } else {
        *out = find_record(w.scene, w.name, kind.world_type);
    }
    return *out ? err_ok : err_internal;
}

// Whether an object node before the newest one animates `record`.
bool bound_before(Walk& w, const void* record) {
    for (TrackNode* node = w.scene->keyframer; node && node != w.scene->keyframer_tail;
         node = node->next)
        if (node->type == node_object && node->record == record) return true;
    return false;
}

// The world id of the record of the parent node: the last node with that id.
int32_t parent_world_id(Walk& w, int16_t parent) {
    int32_t id = -1;
    if (parent == -1) return id;
    for (TrackNode* node = w.scene->keyframer; node; node = node->next)
        if (node->id == parent && node->record) id = record_id(node->type, node->record);
    return id;
}

void link_to_parent(const NodeKind& kind, void* record, int32_t parent, uint32_t flags) {
    switch (kind.chunk) {
        case chunk3ds::object_node: {
            auto* object = static_cast<Object*>(record);
            object->parent = parent;
            if (flags & node_flag_hidden) object->flags |= object_display_hidden;
            break;
        }
        case chunk3ds::camera_node:
            static_cast<Camera*>(record)->parent1 = parent;
            break;
        case chunk3ds::camera_target_node:
            static_cast<Camera*>(record)->parent2 = parent;
            break;
        case chunk3ds::omni_node:
        case chunk3ds::spot_node:
            static_cast<Light*>(record)->parent1 = parent;
            break;
        case chunk3ds::light_target_node:
            static_cast<Light*>(record)->parent2 = parent;
            break;
        default:
            break;
    }
}

const NodeKind object_kind = {chunk3ds::object_node, node_object, world_object};

// Compatibility mode: a node that shares its mesh and got no instance name
// animates the shared record, as it would outside that mode.
void settle_shared(Walk& w) {
    if (!w.shared.node) return;
    link_to_parent(object_kind, w.shared.node->record, w.shared.parent, w.shared.flags);
    w.shared = {};
}

int node_header(Walk& w) {
    settle_shared(w);
    // Without a node id chunk just before it, a node takes the next number.
    if (w.last_id != chunk3ds::node_id) ++w.node_id;
    const NodeKind* kind = node_kind(w.parent_id);
    uint32_t flags;
    int16_t parent;
    // A header outside a node chunk has no node to describe.
    if (!kind || !w.read_name() || !w.u32(&flags) || !w.s16(&parent)) return err_badfile;
    void* record;
    if (int err = node_record(w, *kind, &record)) return err;
    const int32_t parent_id = parent_world_id(w, parent);
    // Instance names and pivots that follow belong to this node's object; in
    // the other node kinds they have nothing to write into.
    w.current = kind->node_type == node_object ? record : nullptr;
    w.current_type = kind->node_type == node_object ? uint32_t{world_object} : 0u;
    Track** block = scene_alloc_tracks(kind->node_type);
    if (!block) return err_nomem;
    if (scene_add_track(static_cast<int32_t>(kind->node_type), w.node_id, parent, block, record) !=
        err_ok) {
        std::free(block);
        return err_nomem;
    }
    if (w.compat && kind->node_type == node_object && bound_before(w, record))
        w.shared = {w.scene->keyframer_tail, parent_id, flags};
    else
        link_to_parent(*kind, record, parent_id, flags);
    return err_ok;
}

// A copy of a mesh for a node of its own: the file's geometry (pivots are
// applied after the walk, so the vertices are still as the world load left
// them), none of the other node's animation.
Object* copy_mesh(const Object* mesh, const char* name, int32_t id) {
    auto* copy = static_cast<Object*>(std::calloc(1, sizeof(Object)));
    char* own_name = scene_strdup(name);
    size_t vertex_bytes = size_t(mesh->num_vertices) * sizeof(Vertex);
    size_t face_bytes = size_t(mesh->num_faces) * sizeof(Face);
    Vertex* vertices =
        vertex_bytes ? static_cast<Vertex*>(scene_io::bulk_array(vertex_bytes)) : nullptr;
    Face* faces = face_bytes ? static_cast<Face*>(scene_io::bulk_array(face_bytes)) : nullptr;
    size_t mask_bytes = mesh->smoothing ? size_t(mesh->num_faces) * sizeof(uint32_t) : 0;
    auto* masks = mask_bytes ? static_cast<uint32_t*>(scene_io::bulk_array(mask_bytes)) : nullptr;
    if (!copy || !own_name || (vertex_bytes && !vertices) || (face_bytes && !faces) ||
        (mask_bytes && !masks) || scene_add_world(world_object, copy) != err_ok) {
        std::free(copy);
        std::free(own_name);
        std::free(vertices);
        std::free(faces);
        std::free(masks);
        return nullptr;
    }
    if (vertices) std::memcpy(vertices, mesh->vertices, vertex_bytes);
    if (faces) std::memcpy(faces, mesh->faces, face_bytes);
    if (masks) std::memcpy(masks, mesh->smoothing, mask_bytes);
    for (int i = 0; i < mesh->num_faces; ++i) {
        Face& f = faces[i];
        f.pa = vertices + f.a;
        f.pb = vertices + f.b;
        f.pc = vertices + f.c;
    }
    copy->name = own_name;
    copy->id = id;
    copy->parent = -1;
    copy->flags = mesh->flags & object_dummy;
    copy->num_vertices = mesh->num_vertices;
    copy->num_faces = mesh->num_faces;
    copy->vertices = vertices;
    copy->faces = faces;
    copy->smoothing = masks;
    copy->bbox_min = mesh->bbox_min;
    copy->bbox_max = mesh->bbox_max;
    return copy;
}

// Compatibility mode: an instance name on a node whose mesh an earlier node
// has gives this node a copy of the mesh under that name.
int instance_copy(Walk& w) {
    TrackNode* node = w.shared.node;
    Object* copy =
        copy_mesh(static_cast<Object*>(node->record), w.name, w.node_id + keyframer_id_base);
    if (!copy) return err_nomem;
    node->record = copy;
    link_to_parent(object_kind, copy, w.shared.parent, w.shared.flags);
    w.shared = {};
    w.current = copy;
    return err_ok;
}

int instance_name(Walk& w) {
    auto* object = static_cast<Object*>(w.current);
    if (w.current_type != world_object || !w.read_name()) return err_badfile;
    if (w.shared.node) return instance_copy(w);
    char* name = scene_strdup(w.name);
    if (!name) return err_nomem;
    std::free(object->name);
    object->name = name;
    return err_ok;
}

void apply_pivot(Object* object, const Vector& p) {
    object->pivot = p;
    for (int i = 0; i < object->num_vertices; ++i) {
        Vector& pos = object->vertices[i].pos;
        pos.x -= p.x;
        pos.y -= p.y;
        pos.z -= p.z;
    }
}

int pivot(Walk& w) {
    auto* object = static_cast<Object*>(w.current);
    Vector p;
    if (w.current_type != world_object || !w.vector(&p)) return err_badfile;
    if (w.compat) {
        w.pivots.push_back({w.scene->keyframer_tail, p});
        return err_ok;
    }
    apply_pivot(object, p);
    return err_ok;
}

// Compatibility mode: after the walk, the last node left sharing is settled
// and the pivots applied, each to the record its node ended up with.
int finish_compat(Walk& w) {
    settle_shared(w);
    for (const Walk::Pivot& p : w.pivots)
        apply_pivot(static_cast<Object*>(p.node->record), p.pivot);
    return err_ok;
}

template <int32_t kind>
int track(Walk& w) {
    return read_track_chunk(w, kind);
}

constexpr ChunkEntry keyframer_table[] = {
    // Containers.
    {chunk3ds::main, true, nullptr},
    {chunk3ds::keyframer, true, nullptr},
    {chunk3ds::ambient_node, true, nullptr},
    {chunk3ds::object_node, true, nullptr},
    {chunk3ds::camera_node, true, nullptr},
    {chunk3ds::camera_target_node, true, nullptr},
    {chunk3ds::omni_node, true, nullptr},
    {chunk3ds::light_target_node, true, nullptr},
    {chunk3ds::spot_node, true, nullptr},
    // Data.
    {chunk3ds::kf_frames, false, frames},
    {chunk3ds::node_id, false, node_id},
    {chunk3ds::node_header, false, node_header},
    {chunk3ds::instance_name, false, instance_name},
    {chunk3ds::pivot, false, pivot},
    {chunk3ds::position_track, false, track<kind_position>},
    {chunk3ds::rotation_track, false, track<kind_rotation>},
    {chunk3ds::scale_track, false, track<kind_scale>},
    {chunk3ds::fov_track, false, track<kind_fov>},
    {chunk3ds::roll_track, false, track<kind_roll>},
    {chunk3ds::color_track, false, track<kind_color>},
    {chunk3ds::morph_track, false, track<kind_morph>},
    {chunk3ds::hide_track, false, track<kind_hide>},
};

}  // namespace

int load_3ds_motion(std::FILE* stream) {
    Walk walk;
    if (scene_get_current(&walk.scene) != err_ok || !walk.scene) return err_notloaded;
    walk.node_id = -1;
    walk.compat = (scene_get_options() & opt_compat) != 0;
    if (walk.compat)
        for (WorldNode* node = walk.scene->world; node; node = node->next)
            if (Object* object = world_object_of(node); object && object->name)
                walk.mesh_names.push_back({object, object->name});
    return read_3ds(stream, walk, keyframer_table, walk.compat ? finish_compat : nullptr);
}

}  // namespace io3ds
