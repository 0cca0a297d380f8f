// The bounded reads, chunk walk and record lookup both loaders of the native format use.
#include "scene/io/vrn_load.h"

#include <cstdlib>
#include <cstring>

#include "scene/errors.h"
#include "scene/io/stream_bytes.h"
#include "scene/io/vrn_format.h"
#include "scene/world_records.h"

namespace vrn {

namespace {

const BodyEntry* find_entry(std::span<const BodyEntry> table, uint16_t chunk) {
    for (const BodyEntry& entry : table)
        if (entry.chunk == chunk) return &entry;
    return nullptr;
}

}  // namespace

int read_name(Reader& r, char** out) {
    size_t limit = r.left() < name_buffer_bytes ? r.left() : name_buffer_bytes;
    const void* nul = std::memchr(r.data + r.pos, 0, limit);
    if (!nul) return err_badfile;
    size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (r.data + r.pos));
    char* name = nullptr;
    if (length > 0) {
        name = static_cast<char*>(std::malloc(length + 1));
        if (!name) return err_nomem;
        std::memcpy(name, r.data + r.pos, length + 1);
    }
    r.pos += length + 1;
    *out = name;
    return err_ok;
}

int walk_chunks(std::FILE* stream, Scene* scene, std::span<const BodyEntry> table) {
    io3ds::StreamBytes bytes;
    if (int err = io3ds::read_stream(stream, &bytes)) return err;
    // The header's magic, version and flags are not checked: the chunks alone
    // say what the file holds.
    if (bytes.size < header_bytes) return err_badfile;
    Reader file{bytes.data.get(), header_bytes, bytes.size};
    while (file.left() > 0) {
        uint16_t chunk;
        uint32_t length;
        if (!file.u16(&chunk) || !file.u32(&length)) return err_badfile;
        // A body that runs past the end of the file ends there; a reader that
        // needs more than is left finds the file cut.
        size_t body_end = length < file.left() ? file.pos + length : file.end;
        if (const BodyEntry* entry = find_entry(table, chunk)) {
            Reader body{file.data, file.pos, body_end};
            if (int err = entry->read(body, scene)) return err;
        }
        file.pos = body_end;
    }
    return err_ok;
}

void* find_record_by_id(const Scene* scene, int32_t id, uint32_t world_type) {
    for (const WorldNode* node = scene->world; node; node = node->next) {
        if (node->type != world_type) continue;
        RecordHeader h = world_record_header(node);
        if (h.valid && h.id == id) return node->record;
    }
    return nullptr;
}

}  // namespace vrn
