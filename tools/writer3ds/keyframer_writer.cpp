// The keyframer section: frame range, nodes and their tracks.
#include <utility>

#include "tools/writer3ds/writer3ds.h"

namespace writer3ds {

// Serialises the animation section as nested chunks, from the section down to single keys. The key
// builders set the frame and at most a value or a target name; how much of that reaches the output
// is decided by the type of the track holding the key, so a key has to match its track. Control
// runs from the section writer through nodes and tracks to keys, all appending to one ChunkWriter,
// so call order is byte order and each begin needs its end.
Key position_key(uint32_t frame, Vec3 position) {
    Key key;
    key.frame = frame;
    key.value = {position.x, position.y, position.z, 0};
    return key;
}

// The angle takes slot 0, ahead of the axis, because key values are written in index order.
Key rotation_key(uint32_t frame, float angle, Vec3 axis) {
    Key key;
    key.frame = frame;
    key.value = {angle, axis.x, axis.y, axis.z};
    return key;
}

Key scalar_key(uint32_t frame, float value) {
    Key key;
    key.frame = frame;
    key.value = {value, 0, 0, 0};
    return key;
}

Key color_key(uint32_t frame, Rgb color) {
    Key key;
    key.frame = frame;
    key.value = {color.r, color.g, color.b, 0};
    return key;
}

Key morph_key(uint32_t frame, std::string target) {
    Key key;
    key.frame = frame;
    key.target = std::move(target);
    return key;
}

Key hide_key(uint32_t frame) {
    Key key;
    key.frame = frame;
    return key;
}

namespace {

// Number of floats a key value of the track type holds (morph keys hold a name,
// hide keys nothing).
int value_floats(uint16_t type) {
    switch (type) {
        case track_rotation:
            return 4;
        case track_position:
        case track_scale:
        case track_color:
            return 3;
        case track_fov:
        case track_roll:
            return 1;
        default:
            return 0;
    }
}

void key_header(ChunkWriter& out, const Key& key) {
    const float params[5] = {key.tension, key.continuity, key.bias, key.ease_to, key.ease_from};
    uint16_t flags = 0;
    // A parameter's index is both its flag bit and its place in the output: tension 0.5 and bias 1
    // give flags 5 (bits 0 and 2), followed by 0.5 and then 1.
    for (int bit = 0; bit < 5; ++bit)
        if (params[bit] != 0) flags |= static_cast<uint16_t>(1u << bit);
    out.u32(key.frame);
    out.u16(flags);
    for (int bit = 0; bit < 5; ++bit)
        if (flags & (1u << bit)) out.f32(params[bit]);
}

void key_chunk_data(ChunkWriter& out, uint16_t type, const Key& key) {
    // Hide keys carry no spline parameters: readers disagree on whether any
    // follow, so the flags stay 0 and the key is the frame alone.
    if (type == track_hide) {
        out.u32(key.frame);
        out.u16(0);
        return;
    }
    key_header(out, key);
    if (type == track_morph) {
        out.str(key.target);
        return;
    }
    for (int i = 0; i < value_floats(type); ++i) out.f32(key.value[i]);
}

}  // namespace

void write_track(ChunkWriter& out, const Track& track) {
    out.begin(track.type);
    out.u16(track.flags);
    for (int i = 0; i < 8; ++i) out.u8(0);
    // The count precedes the keys, which follow in vector order without being sorted by frame.
    out.u32(static_cast<uint32_t>(track.keys.size()));
    for (const Key& key : track.keys) key_chunk_data(out, track.type, key);
    out.end();
}

void write_node(ChunkWriter& out, const Node& node) {
    out.begin(node.type);
    // The field is wider than the 16 bits written so that a negative value can mean "no id" while
    // 0 stays a real one.
    if (node.id >= 0) {
        out.begin(chunk_node_id);
        out.u16(static_cast<uint16_t>(node.id));
        out.end();
    }
    out.begin(chunk_node_header);
    out.str(node.name);
    out.u16(node.flags1);
    out.u16(node.flags2);
    out.s16(node.parent);
    out.end();
    if (!node.instance.empty()) {
        out.begin(chunk_instance_name);
        out.str(node.instance);
        out.end();
    }
    if (node.pivot) {
        out.begin(chunk_pivot);
        out.vec(*node.pivot);
        out.end();
    }
    // Tracks are written before the node's end, so they nest inside its chunk.
    for (const Track& track : node.tracks) write_track(out, track);
    out.end();
}

void write_keyframer(ChunkWriter& out, const Keyframer& keyframer) {
    out.begin(chunk_keyframer);
    out.begin(chunk_kf_header);
    out.u16(keyframer.revision);
    out.str(keyframer.scene_name);
    out.u32(keyframer.length);
    out.end();
    out.begin(chunk_kf_frames);
    out.u32(keyframer.start);
    out.u32(keyframer.end);
    out.end();
    out.begin(chunk_kf_current);
    out.u32(keyframer.current);
    out.end();
    for (const Node& node : keyframer.nodes) write_node(out, node);
    out.end();
}

}  // namespace writer3ds
