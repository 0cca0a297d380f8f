// scene/io/chunk_walk.h: the chunk walk of the 3DS reader and the working state
// that its world and keyframer halves share.
//
// The file is read into memory whole and walked there. Every read is bounded by
// the chunk being read, so that no count or length in a file can make the reader
// look outside the file or take more than the chunk holds.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "scene/records.h"

namespace io3ds {

// The state of one load. A fresh one is made by each entry operation.
struct Walk {
    const uint8_t* data = nullptr;
    size_t size = 0;   // bytes in the file
    size_t pos = 0;    // read position
    size_t limit = 0;  // end of the data of the chunk being handled
    int depth = 0;     // nesting of walks

    Scene* scene = nullptr;     // the current scene
    int32_t id_counter = 0;     // id of the next world record
    void* current = nullptr;    // the record sub-chunks write into
    uint32_t current_type = 0;  // its WorldType, 0 when there is none
    uint16_t parent_id = 0;     // chunk whose sub-chunks are being walked
    uint16_t last_id = 0;       // last listed chunk completely processed
    int32_t node_id = -1;       // keyframer node being read
    char name[64] = {};         // the string read most recently

    // Compatibility mode (opt_compat): what is settled only once the whole file
    // has been walked, while its bytes are still at hand.
    bool compat = false;
    struct FaceGroup {
        Object* object;
        std::string material;
        size_t pos;  // the group's face indices in the file
        uint16_t count;
    };
    std::vector<FaceGroup> face_groups;
    struct MeshName {
        Object* object;
        std::string name;  // as the world load gave it, before any instance name
    };
    std::vector<MeshName> mesh_names;
    struct Pivot {
        TrackNode* node;  // its record, once any instance copy is made
        Vector pivot;
    };
    std::vector<Pivot> pivots;
    // A node bound to a mesh that an earlier node has: its link to its parent
    // waits for an instance name, which gives it a copy of its own.
    struct SharedMesh {
        TrackNode* node = nullptr;
        int32_t parent = -1;
        uint32_t flags = 0;
    } shared;

    size_t left() const { return limit - pos; }

    bool skip(size_t n) {
        if (n > left()) return false;
        pos += n;
        return true;
    }
    bool u8(uint8_t* out) {
        if (left() < 1) return false;
        *out = data[pos++];
        return true;
    }
    bool u16(uint16_t* out) {
        if (left() < 2) return false;
        *out = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
        pos += 2;
        return true;
    }
    bool s16(int16_t* out) {
        uint16_t raw;
        if (!u16(&raw)) return false;
        *out = static_cast<int16_t>(raw);
        return true;
    }
    bool u32(uint32_t* out) {
        if (left() < 4) return false;
        *out = u32_at(pos);
        pos += 4;
        return true;
    }
    bool f32(float* out) {
        uint32_t raw;
        if (!u32(&raw)) return false;
        *out = std::bit_cast<float>(raw);
        return true;
    }
    // A position, direction, pivot or scale: the file's y and z exchanged.
    bool vector(Vector* out) {
        if (left() < 12) return false;
        out->x = f32_at(pos);
        out->z = f32_at(pos + 4);
        out->y = f32_at(pos + 8);
        pos += 12;
        return true;
    }
    // A zero-terminated string into the name buffer.
    bool read_name();

    // Unchecked reads for loops whose extent has been checked against left().
    uint32_t u32_at(size_t at) const {
        return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
               static_cast<uint32_t>(data[at + 2]) << 16 |
               static_cast<uint32_t>(data[at + 3]) << 24;
    }
    uint16_t u16_at(size_t at) const { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }
    float f32_at(size_t at) const { return std::bit_cast<float>(u32_at(at)); }
};

// A handler reads the data of its chunk (from pos, up to limit) and returns an
// ErrorCode.
using ChunkHandler = int (*)(Walk& walk);

struct ChunkEntry {
    uint16_t id;
    bool walk_children;    // the sub-chunks after the data are walked
    ChunkHandler handler;  // null: the chunk has no data of its own
};

// Walks the chunks from walk.pos up to `end` with parent chunk id `parent`.
// Unlisted chunks are skipped; listed ones are handled and, when their entry
// says so, their sub-chunks walked.
int chunk_walk(Walk& walk, size_t end, uint16_t parent, std::span<const ChunkEntry> table);

// Reads the whole stream into memory, checks the version byte (not in
// compatibility mode) and walks the file with `table`, then runs `finish`, when
// given, with the file's bytes still in place. The caller has set up the rest of
// the working state.
int read_3ds(std::FILE* stream, Walk& walk, std::span<const ChunkEntry> table,
             ChunkHandler finish = nullptr);

}  // namespace io3ds
