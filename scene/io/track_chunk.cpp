// Reads the key tracks of the 3DS keyframer into the engine's tracks.
#include "scene/io/track_chunk.h"

#include <cstdlib>
#include <utility>

#include "scene/engine.h"
#include "scene/errors.h"
#include "scene/io/record_lookup.h"
#include "scene/quaternion.h"
#include "scene/tracks.h"

namespace io3ds {

namespace {

constexpr int max_slots = 5;

// Bytes of a key's value in the file by TrackKind, for the check of the key
// count against the chunk (a morph key's name has at least its NUL).
constexpr size_t value_bytes[] = {0, 12, 16, 12, 4, 4, 12, 1, 0};

// What the keys of a track carry over from one key to the next.
struct KeyChain {
    Quaternion orientation;  // rotation: the absolute orientation so far
    float angle = 0;         // rotation: the accumulated angle so far
    int32_t hidden = 1;      // hide: the value of the next key
    bool first = true;
};

// Frame and spline parameters. Parameters for flag bits 5 to 15 are read and
// dropped; hide keys have none whatever their flags say.
bool key_header(Walk& w, int32_t kind, Key* key) {
    uint32_t frame;
    uint16_t flags;
    if (!w.u32(&frame) || !w.u16(&flags)) return false;
    key->frame = static_cast<float>(frame & 0xFFFF);
    if (kind == kind_hide) return true;
    float* params[5] = {&key->tension, &key->continuity, &key->bias, &key->ease_to,
                        &key->ease_from};
    for (int bit = 0; bit < 16; ++bit) {
        if (!(flags & (1u << bit))) continue;
        float value;
        if (!w.f32(&value)) return false;
        if (bit < 5) *params[bit] = value;
    }
    return true;
}

// A rotation key is relative to the previous key's orientation; its axis, like
// every direction, has y and z exchanged.
bool rotation_value(Walk& w, Key* key, KeyChain& chain) {
    float angle, x, y, z;
    if (!w.f32(&angle) || !w.f32(&x) || !w.f32(&y) || !w.f32(&z)) return false;
    Quaternion relative;
    quat_from_axis_angle(angle, x, y, z, &relative);
    std::swap(relative.y, relative.z);
    chain.angle = chain.first ? angle : chain.angle + angle;
    key->val[0] = chain.angle;
    key->val[1] = x;
    key->val[2] = z;
    key->val[3] = y;
    quat_mul(&relative, &chain.orientation, &key->quat);
    chain.orientation = key->quat;
    return true;
}

int key_value(Walk& w, int32_t kind, Key* key, KeyChain& chain) {
    switch (kind) {
        case kind_position:
        case kind_scale: {
            Vector v;
            if (!w.vector(&v)) return err_badfile;
            key->val[0] = v.x;
            key->val[1] = v.y;
            key->val[2] = v.z;
            return err_ok;
        }
        case kind_color:
            for (int i = 0; i < 3; ++i)
                if (!w.f32(&key->val[i])) return err_badfile;
            return err_ok;
        case kind_fov:
        case kind_roll:
            return w.f32(&key->val[0]) ? err_ok : err_badfile;
        case kind_rotation:
            return rotation_value(w, key, chain) ? err_ok : err_badfile;
        case kind_morph: {
            if (!w.read_name()) return err_badfile;
            // Only an object can be morphed to.
            auto* target = static_cast<Object*>(find_record(w.scene, w.name, world_object));
            if (!target) return err_internal;
            key_set_int(key, target->id);
            return err_ok;
        }
        case kind_hide:
            key_set_int(key, chain.hidden);
            chain.hidden = !chain.hidden;
            return err_ok;
        default:
            return err_badfile;
    }
}

int read_keys(Walk& w, int32_t kind, uint32_t count, Track* track) {
    KeyChain chain;
    quat_identity(&chain.orientation);
    for (uint32_t i = 0; i < count; ++i) {
        auto* key = static_cast<Key*>(std::calloc(1, sizeof(Key)));
        if (!key) return err_nomem;
        int err = key_header(w, kind, key) ? key_value(w, kind, key, chain) : err_badfile;
        if (err) {
            std::free(key);
            return err;
        }
        track_append_key(track, key);
        chain.first = false;
    }
    return err_ok;
}

void set_up(int32_t kind, Track* track) {
    if (kind == kind_rotation)
        spline_init_rotation(track);
    else if (kind != kind_morph && kind != kind_hide)
        spline_init(track);
}

// Files the track into the first node with the current node id, and frees what
// the node does not keep: the track itself when the node takes no track of its
// kind, or the track it replaces.
void attach(Walk& w, int32_t kind, Track* track) {
    TrackNode* node = w.scene->keyframer;
    while (node && node->id != w.node_id) node = node->next;
    if (!node || !node->tracks) {
        scene_free_track(track);
        return;
    }
    int slots = scene_track_slots(node->type);
    Track* before[max_slots] = {};
    for (int i = 0; i < slots; ++i) before[i] = node->tracks[i];
    scene_set_track(kind, w.node_id, track);
    bool kept = false;
    for (int i = 0; i < slots; ++i) {
        if (node->tracks[i] == track) kept = true;
        if (before[i] && before[i] != node->tracks[i]) scene_free_track(before[i]);
    }
    if (!kept) scene_free_track(track);
}

}  // namespace

int read_track_chunk(Walk& w, int32_t kind) {
    uint16_t file_flags;
    uint32_t count;
    if (!w.u16(&file_flags) || !w.skip(8) || !w.u32(&count)) return err_badfile;
    count &= 0xFFFF;
    // The count is checked against the chunk before anything is allocated.
    if (w.left() / (6 + value_bytes[kind]) < count) return err_badfile;
    auto* track = static_cast<Track*>(std::calloc(1, sizeof(Track)));
    if (!track) return err_nomem;
    bool loop = (file_flags & 3) == 3, repeat = (file_flags & 3) == 2;
    track->flags = loop ? track_loop : repeat ? track_repeat : track_none;
    if (int err = read_keys(w, kind, count, track)) {
        scene_free_track(track);
        return err;
    }
    set_up(kind, track);
    attach(w, kind, track);
    return err_ok;
}

}  // namespace io3ds
