// The editor section: materials, meshes, cameras and lights.
#include <cmath>

#include "tools/writer3ds/writer3ds.h"

namespace writer3ds {

namespace {

// Colours as 24-bit values: exactly one colour chunk per material colour, the
// one kind every reader takes (one reader prefers a linear colour chunk when it
// is present, another takes whichever comes first).
void color_chunk(ChunkWriter& out, uint16_t id, const Rgb& color) {
    auto byte = [](float c) {
        float scaled = std::round(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f);
        return static_cast<uint8_t>(scaled);
    };
    out.begin(id);
    out.begin(chunk_color_24);
    out.u8(byte(color.r));
    out.u8(byte(color.g));
    out.u8(byte(color.b));
    out.end();
    out.end();
}

void percent_chunk(ChunkWriter& out, uint16_t id, uint16_t percent) {
    out.begin(id);
    out.begin(chunk_percent);
    out.u16(percent);
    out.end();
    out.end();
}

void float_chunk(ChunkWriter& out, uint16_t id, float value) {
    out.begin(id);
    out.f32(value);
    out.end();
}

void texture_chunk(ChunkWriter& out, const TextureMap& map) {
    out.begin(chunk_texture_map);
    out.begin(chunk_percent);
    out.u16(map.percent);
    out.end();
    out.begin(chunk_map_file);
    out.str(map.file);
    out.end();
    out.begin(chunk_map_tiling);
    out.u16(map.tiling);
    out.end();
    float_chunk(out, chunk_map_u_scale, map.u_scale);
    float_chunk(out, chunk_map_v_scale, map.v_scale);
    float_chunk(out, chunk_map_u_offset, map.u_offset);
    float_chunk(out, chunk_map_v_offset, map.v_offset);
    float_chunk(out, chunk_map_angle, map.angle);
    out.end();
}

// The vertex list must come first inside the mesh: the mapping coordinates, the
// mesh matrix and the faces all refer to the vertices already read.
void triangle_mesh(ChunkWriter& out, const Mesh& mesh) {
    out.begin(chunk_triangle_mesh);
    out.begin(chunk_vertex_list);
    out.u16(static_cast<uint16_t>(mesh.vertices.size()));
    for (const Vec3& v : mesh.vertices) out.vec(v);
    out.end();
    if (!mesh.uv.empty()) {
        out.begin(chunk_mapping);
        out.u16(static_cast<uint16_t>(mesh.uv.size()));
        for (const auto& uv : mesh.uv) {
            out.f32(uv[0]);
            out.f32(uv[1]);
        }
        out.end();
    }
    out.begin(chunk_mesh_matrix);
    out.vec(mesh.matrix.x_axis);
    out.vec(mesh.matrix.y_axis);
    out.vec(mesh.matrix.z_axis);
    out.vec(mesh.matrix.origin);
    out.end();
    out.begin(chunk_face_list);
    out.u16(static_cast<uint16_t>(mesh.faces.size()));
    for (const Face& f : mesh.faces) {
        out.u16(f.a);
        out.u16(f.b);
        out.u16(f.c);
        out.u16(f.flags);
    }
    for (const FaceGroup& group : mesh.groups) {
        out.begin(chunk_face_material);
        out.str(group.material);
        out.u16(static_cast<uint16_t>(group.faces.size()));
        for (uint16_t face : group.faces) out.u16(face);
        out.end();
    }
    // Exactly one entry per face: a reader rejects lists longer than the faces.
    if (!mesh.smoothing_masks.empty()) {
        out.begin(chunk_smoothing);
        for (uint32_t mask : mesh.smoothing_masks) out.u32(mask);
        out.end();
    } else if (mesh.smoothing) {
        out.begin(chunk_smoothing);
        for (size_t i = 0; i < mesh.faces.size(); ++i) out.u32(1);
        out.end();
    }
    out.end();
    out.end();
}

}  // namespace

void write_material(ChunkWriter& out, const Material& material) {
    out.begin(chunk_material);
    out.begin(chunk_material_name);
    out.str(material.name);
    out.end();
    color_chunk(out, chunk_ambient, material.ambient);
    color_chunk(out, chunk_diffuse, material.diffuse);
    color_chunk(out, chunk_specular, material.specular);
    percent_chunk(out, chunk_shininess, material.shininess);
    percent_chunk(out, chunk_shin_strength, material.shin_strength);
    percent_chunk(out, chunk_transparency, material.transparency);
    out.begin(chunk_shading);
    out.u16(material.shading);
    out.end();
    if (material.two_sided) {
        out.begin(chunk_two_sided);
        out.end();
    }
    if (material.texture) texture_chunk(out, *material.texture);
    out.end();
}

void write_mesh(ChunkWriter& out, const Mesh& mesh) {
    out.begin(chunk_named_object);
    out.str(mesh.name);
    triangle_mesh(out, mesh);
    out.end();
}

void write_camera(ChunkWriter& out, const Camera& camera) {
    out.begin(chunk_named_object);
    out.str(camera.name);
    out.begin(chunk_camera);
    out.vec(camera.position);
    out.vec(camera.target);
    out.f32(camera.bank);
    out.f32(camera.lens);
    out.end();
    out.end();
}

// Light colours as floats: the only colour kind one of the readers takes for
// lights.
void write_light(ChunkWriter& out, const Light& light) {
    out.begin(chunk_named_object);
    out.str(light.name);
    out.begin(chunk_light);
    out.vec(light.position);
    out.begin(chunk_color_f);
    out.f32(light.color.r);
    out.f32(light.color.g);
    out.f32(light.color.b);
    out.end();
    if (light.spot) {
        out.begin(chunk_spotlight);
        out.vec(light.target);
        out.f32(light.hotspot);
        out.f32(light.falloff);
        out.begin(chunk_spot_roll);
        out.f32(light.roll);
        out.end();
        out.end();
    }
    out.end();
    out.end();
}

}  // namespace writer3ds
