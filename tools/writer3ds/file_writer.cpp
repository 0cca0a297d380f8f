// A whole 3DS file in the layout real files use.
#include "tools/writer3ds/writer3ds.h"

namespace writer3ds {

// The mesh-version chunk opens the editor section, so that its low byte lands at
// offset 28 (main header 0-5, version chunk 6-15, editor header 16-21, mesh
// version header 22-27), the byte readers check for the file's version.
std::vector<uint8_t> write_file(const File& file) {
    ChunkWriter out;
    out.begin(chunk_main);
    out.begin(chunk_version);
    out.u32(file.version);
    out.end();
    out.begin(chunk_editor);
    out.begin(chunk_mesh_version);
    out.u32(file.mesh_version);
    out.end();
    out.begin(chunk_master_scale);
    out.f32(file.master_scale);
    out.end();
    for (const Material& m : file.materials) write_material(out, m);
    for (const Mesh& m : file.meshes) write_mesh(out, m);
    for (const Camera& c : file.cameras) write_camera(out, c);
    for (const Light& l : file.lights) write_light(out, l);
    out.end();
    if (file.keyframer) write_keyframer(out, *file.keyframer);
    out.end();
    return out.take();
}

}  // namespace writer3ds
