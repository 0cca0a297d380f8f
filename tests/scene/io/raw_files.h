// tests/scene/io/raw_files.h: 3DS files put together chunk by chunk, for the
// cases our writer's whole-file layout does not make: chunks out of their
// usual order, missing, damaged or of forged sizes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/writer3ds/writer3ds.h"

namespace scene_io_test {

using writer3ds::ChunkWriter;
using ChunkFn = std::function<void(ChunkWriter&)>;

// A file laid out as real ones are (main chunk, version, editor chunk opened by
// the mesh version, whose byte lands at offset 28), with `editor` inside the
// editor chunk and, when given, `keyframer` inside a keyframer chunk.
inline std::vector<uint8_t> raw_file(const ChunkFn& editor, const ChunkFn& keyframer = {}) {
    ChunkWriter w;
    w.begin(chunk3ds::main);
    w.begin(chunk3ds::version);
    w.u32(3);
    w.end();
    w.begin(chunk3ds::editor);
    w.begin(chunk3ds::mesh_version);
    w.u32(3);
    w.end();
    if (editor) editor(w);
    w.end();
    if (keyframer) {
        w.begin(chunk3ds::keyframer);
        keyframer(w);
        w.end();
    }
    w.end();
    return w.take();
}

// A chunk holding only `body`.
inline void chunk(ChunkWriter& w, uint16_t id, const ChunkFn& body = {}) {
    w.begin(id);
    if (body) body(w);
    w.end();
}

// A named object with a triangle mesh of the given vertices and faces (each
// face a, b, c, flags), the parts written by `more` inside the mesh after them.
struct RawFace {
    uint16_t a, b, c, flags;
};
inline void raw_mesh(ChunkWriter& w, const std::string& name,
                     const std::vector<writer3ds::Vec3>& vertices,
                     const std::vector<RawFace>& faces, const ChunkFn& more = {},
                     const ChunkFn& in_faces = {}) {
    w.begin(chunk3ds::named_object);
    w.str(name);
    w.begin(chunk3ds::triangle_mesh);
    chunk(w, chunk3ds::vertex_list, [&](ChunkWriter& c) {
        c.u16(static_cast<uint16_t>(vertices.size()));
        for (const auto& v : vertices) c.vec(v);
    });
    if (more) more(w);
    chunk(w, chunk3ds::face_list, [&](ChunkWriter& c) {
        c.u16(static_cast<uint16_t>(faces.size()));
        for (const RawFace& f : faces) {
            c.u16(f.a);
            c.u16(f.b);
            c.u16(f.c);
            c.u16(f.flags);
        }
        if (in_faces) in_faces(c);
    });
    w.end();
    w.end();
}

inline void raw_material(ChunkWriter& w, const std::string& name, const ChunkFn& more = {}) {
    w.begin(chunk3ds::material);
    chunk(w, chunk3ds::material_name, [&](ChunkWriter& c) { c.str(name); });
    if (more) more(w);
    w.end();
}

inline void face_group(ChunkWriter& w, const std::string& material,
                       const std::vector<uint16_t>& faces) {
    chunk(w, chunk3ds::face_material, [&](ChunkWriter& c) {
        c.str(material);
        c.u16(static_cast<uint16_t>(faces.size()));
        for (uint16_t f : faces) c.u16(f);
    });
}

// A keyframer node chunk: an optional node id, the header, then `more`.
inline void raw_node(ChunkWriter& w, uint16_t type, int id, const std::string& name, int16_t parent,
                     const ChunkFn& more = {}, uint32_t flags = 0) {
    w.begin(type);
    if (id >= 0)
        chunk(w, chunk3ds::node_id, [&](ChunkWriter& c) { c.u16(static_cast<uint16_t>(id)); });
    chunk(w, chunk3ds::node_header, [&](ChunkWriter& c) {
        c.str(name);
        c.u32(flags);
        c.s16(parent);
    });
    if (more) more(w);
    w.end();
}

// A track chunk: its flags, the unused bytes, the key count as given and the
// keys as `keys` writes them.
inline void raw_track(ChunkWriter& w, uint16_t type, uint16_t flags, uint32_t count,
                      const ChunkFn& keys) {
    chunk(w, type, [&](ChunkWriter& c) {
        c.u16(flags);
        for (int i = 0; i < 8; ++i) c.u8(0);
        c.u32(count);
        keys(c);
    });
}

inline void key_header(ChunkWriter& w, uint32_t frame, uint16_t spline_flags = 0) {
    w.u32(frame);
    w.u16(spline_flags);
}

}  // namespace scene_io_test
