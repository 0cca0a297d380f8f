// scene/io/vrn_format.h: the layout of the native format, shared by its saver
// and its loaders.
#pragma once
#include <cstddef>
#include <cstdint>

#include "scene/records.h"

namespace vrn {

constexpr uint8_t magic[4] = {'V', 'N', 0, 0};
constexpr int32_t format_version = 1;
constexpr int32_t flag_world = 1;      // always set
constexpr int32_t flag_keyframer = 2;  // a keyframer section follows the world
constexpr size_t header_bytes = 12;

// Names are read into a buffer of 64 bytes, their NUL included. A longer name is
// refused on both sides rather than cut, so that it never comes back as a
// prefix of itself that may name another record.
constexpr size_t name_buffer_bytes = 64;

enum ChunkId : uint16_t {
    chunk_frames = 0x200,
    chunk_camera = 0x300,
    chunk_light = 0x301,
    chunk_object = 0x302,
    chunk_material = 0x303,
    chunk_ambient = 0x304,
};

// The world chunk of each WorldType.
struct WorldChunk {
    uint16_t chunk;
    uint32_t world_type;
};

constexpr WorldChunk world_chunks[] = {
    {chunk_camera, world_camera},     {chunk_light, world_light},     {chunk_object, world_object},
    {chunk_material, world_material}, {chunk_ambient, world_ambient},
};

// How the keys of a track are stored: the value's floats (or the one integer of
// a plain track), and whether the five spline parameters follow.
enum TrackForm : int32_t {
    form_scalar,    // fov, roll: 1 float
    form_vector,    // position, scale, colour: 3 floats
    form_rotation,  // accumulated angle, axis x, y, z: 4 floats
    form_plain,     // morph (object id), hide (1 or 0): 1 integer, no spline
};

constexpr size_t value_bytes(TrackForm form) {
    return form == form_vector ? 12 : form == form_rotation ? 16 : 4;
}
constexpr size_t spline_bytes(TrackForm form) { return form == form_plain ? 0 : 20; }
constexpr size_t key_bytes(TrackForm form) { return 4 + value_bytes(form) + spline_bytes(form); }

constexpr int max_node_tracks = 5;

// The chunk of each TrackNode type, the kind of world record it animates, and
// its tracks in file order, which is the order of the slots of its block.
struct NodeChunk {
    uint16_t chunk;
    uint32_t node_type;
    uint32_t world_type;
    int32_t num_tracks;
    TrackForm tracks[max_node_tracks];
};

constexpr NodeChunk node_chunks[] = {
    {0x400, node_camera, world_camera, 3, {form_vector, form_scalar, form_scalar}},
    {0x401, node_camera_target, world_camera, 1, {form_vector}},
    {0x402, node_light, world_light, 2, {form_vector, form_vector}},
    {0x403, node_spotlight, world_light, 3, {form_vector, form_vector, form_scalar}},
    {0x404, node_light_target, world_light, 1, {form_vector}},
    {0x405,
     node_object,
     world_object,
     5,
     {form_vector, form_vector, form_rotation, form_plain, form_plain}},
    {0x406, node_ambient, world_ambient, 1, {form_vector}},
};

inline const NodeChunk* node_chunk_of_type(uint32_t node_type) {
    for (const NodeChunk& n : node_chunks)
        if (n.node_type == node_type) return &n;
    return nullptr;
}

}  // namespace vrn
