// scene/io/vrn_load.h: what the two loaders of the native format share: the
// bounded reads of a chunk body, the chunk walk, and finding the records the
// file names by id.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "scene/records.h"

namespace vrn {

// Reads of one chunk body, which the file has been read into memory for. No
// read goes past the end of the body, whatever the counts in the file say.
struct Reader {
    const uint8_t* data;
    size_t pos;
    size_t end;

    size_t left() const { return end - pos; }

    bool u16(uint16_t* out) {
        if (left() < 2) return false;
        *out = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
        pos += 2;
        return true;
    }
    bool u32(uint32_t* out) {
        if (left() < 4) return false;
        *out = static_cast<uint32_t>(data[pos]) | static_cast<uint32_t>(data[pos + 1]) << 8 |
               static_cast<uint32_t>(data[pos + 2]) << 16 |
               static_cast<uint32_t>(data[pos + 3]) << 24;
        pos += 4;
        return true;
    }
    bool i32(int32_t* out) {
        uint32_t raw;
        if (!u32(&raw)) return false;
        *out = static_cast<int32_t>(raw);
        return true;
    }
    bool f32(float* out) {
        uint32_t raw;
        if (!u32(&raw)) return false;
        *out = std::bit_cast<float>(raw);
        return true;
    }
    bool floats(float* out, int n) {
        for (int i = 0; i < n; ++i)
            if (!f32(&out[i])) return false;
        return true;
    }
    bool vector(Vector* out) { return f32(&out->x) && f32(&out->y) && f32(&out->z); }
    bool color(Color* out) { return f32(&out->r) && f32(&out->g) && f32(&out->b); }
};

// A name of at most 63 bytes and its NUL, as a malloc'd copy; an empty name
// stands for none and gives null, so that a record or map without a name comes
// back without one. 0, 3 when cut or too long, 1 when out of memory.
int read_name(Reader& r, char** out);

// Reads one chunk body into the scene; returns an ErrorCode.
using BodyReader = int (*)(Reader& body, Scene* scene);

struct BodyEntry {
    uint16_t chunk;
    BodyReader read;
};

// Reads the whole stream, passes the header, and hands the body of every chunk
// in `table` to its reader; other chunks are skipped by their lengths. After a
// body reader the walk goes on at the end of the body as its length gives it.
// 3 for a missing header or a cut chunk header, otherwise the first non-zero
// result of a reader, 0 at the end of the file.
int walk_chunks(std::FILE* stream, Scene* scene, std::span<const BodyEntry> table);

// The first record of `world_type` in the world list whose id is `id`; null when
// there is none. Ids are not unique across kinds (a dummy's keyframer id may
// equal a mesh's), so the kind is part of the search.
void* find_record_by_id(const Scene* scene, int32_t id, uint32_t world_type);

}  // namespace vrn
