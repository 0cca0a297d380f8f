#include "scene/io/chunk_walk.h"

#include "scene/errors.h"
#include "scene/io/stream_bytes.h"

namespace io3ds {

namespace {

// Real files nest chunks half a dozen deep; the limit only keeps a file of
// nested containers from exhausting the stack.
constexpr int max_depth = 64;

// The byte that holds the mesh version in files laid out as real ones are:
// main chunk header, version chunk, editor chunk header, mesh version header.
constexpr size_t version_offset = 28;

const ChunkEntry* find_entry(std::span<const ChunkEntry> table, uint16_t id) {
    for (const ChunkEntry& entry : table)
        if (entry.id == id) return &entry;
    return nullptr;
}

}  // namespace

bool Walk::read_name() {
    for (size_t i = 0; i < sizeof name; ++i) {
        if (pos >= limit) return false;
        name[i] = static_cast<char>(data[pos++]);
        if (name[i] == 0) return true;
    }
    // Longer than the buffer: refused rather than cut, so that a name is never
    // matched by a prefix of itself.
    return false;
}

int chunk_walk(Walk& walk, size_t end, uint16_t parent, std::span<const ChunkEntry> table) {
    if (walk.depth >= max_depth) return err_badfile;
    walk.parent_id = parent;
    // The file itself is the top level's region; below it, a chunk must lie
    // inside its parent. A top-level chunk may run past the end of a cut file.
    bool nested = walk.depth > 0;
    while (walk.pos < end) {
        size_t start = walk.pos;
        // After a chunk cut by the end of the file the position lies past it.
        if (start > walk.size || walk.size - start < 6) return err_badfile;
        uint16_t id = walk.u16_at(start);
        size_t length = walk.u32_at(start + 2);
        // A length below the header's own would make the walk stand still or go
        // backwards.
        if (length < 6 || (nested && length > end - start)) return err_badfile;
        size_t chunk_end = start + length;
        walk.pos = start + 6;
        if (const ChunkEntry* entry = find_entry(table, id)) {
            walk.limit = chunk_end < walk.size ? chunk_end : walk.size;
            if (entry->handler)
                if (int err = entry->handler(walk)) return err;
            if (entry->walk_children) {
                ++walk.depth;
                int err = chunk_walk(walk, chunk_end, id, table);
                --walk.depth;
                if (err) return err;
            }
            walk.last_id = id;
        }
        walk.pos = chunk_end;
    }
    return err_ok;
}

int read_3ds(std::FILE* stream, Walk& walk, std::span<const ChunkEntry> table,
             ChunkHandler finish) {
    StreamBytes bytes;
    if (int err = read_stream(stream, &bytes)) return err;
    if (bytes.size <= version_offset) return err_badfile;
    if (bytes.data[version_offset] < 2 && !walk.compat) return err_badver;
    walk.data = bytes.data.get();
    walk.size = bytes.size;
    walk.pos = 0;
    walk.depth = 0;
    if (int err = chunk_walk(walk, walk.size, 0, table)) return err;
    return finish ? finish(walk) : err_ok;
}

}  // namespace io3ds
