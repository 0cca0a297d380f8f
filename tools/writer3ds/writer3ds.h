// tools/writer3ds/writer3ds.h: our writer of 3DS scene files.
//
// A File describes a scene in the 3DS file's own terms (z up, mesh vertices in
// world coordinates, keyframer nodes by id); write_file turns it into bytes in
// the chunk layout real 3DS files use, which lib3ds, assimp and our reader all
// accept. The per-item writers are public so that tests can put chunks in any
// order, or leave some out, to build unusual and damaged files.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scene/io/chunk_ids.h"
#include "tools/writer3ds/chunk_writer.h"

namespace writer3ds {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// Chunk ids of the file's main structure, under the names the writer's
// callers know them by.
enum ChunkId : uint16_t {
    chunk_main = chunk3ds::main,
    chunk_version = chunk3ds::version,
    chunk_editor = chunk3ds::editor,
    chunk_mesh_version = chunk3ds::mesh_version,
    chunk_master_scale = chunk3ds::master_scale,
    chunk_named_object = chunk3ds::named_object,
    chunk_triangle_mesh = chunk3ds::triangle_mesh,
    chunk_vertex_list = chunk3ds::vertex_list,
    chunk_face_list = chunk3ds::face_list,
    chunk_face_material = chunk3ds::face_material,
    chunk_mapping = chunk3ds::mapping,
    chunk_smoothing = chunk3ds::smoothing,
    chunk_mesh_matrix = chunk3ds::mesh_matrix,
    chunk_light = chunk3ds::light,
    chunk_spotlight = chunk3ds::spotlight,
    chunk_spot_roll = chunk3ds::spot_roll,
    chunk_camera = chunk3ds::camera,
    chunk_color_f = chunk3ds::color_f,
    chunk_color_24 = chunk3ds::color_24,
    chunk_percent = chunk3ds::percent,
    chunk_material = chunk3ds::material,
    chunk_material_name = chunk3ds::material_name,
    chunk_ambient = chunk3ds::mat_ambient,
    chunk_diffuse = chunk3ds::mat_diffuse,
    chunk_specular = chunk3ds::mat_specular,
    chunk_shininess = chunk3ds::mat_shininess,
    chunk_shin_strength = chunk3ds::mat_shin_strength,
    chunk_transparency = chunk3ds::mat_transparency,
    chunk_two_sided = chunk3ds::mat_two_sided,
    chunk_shading = chunk3ds::mat_shading,
    chunk_texture_map = chunk3ds::texture_map,
    chunk_map_file = chunk3ds::map_file,
    chunk_map_tiling = chunk3ds::map_tiling,
    chunk_map_u_scale = chunk3ds::map_u_scale,
    chunk_map_v_scale = chunk3ds::map_v_scale,
    chunk_map_u_offset = chunk3ds::map_u_offset,
    chunk_map_v_offset = chunk3ds::map_v_offset,
    chunk_map_angle = chunk3ds::map_angle,
    chunk_keyframer = chunk3ds::keyframer,
    chunk_kf_header = chunk3ds::kf_header,
    chunk_kf_frames = chunk3ds::kf_frames,
    chunk_kf_current = chunk3ds::kf_current,
    chunk_node_header = chunk3ds::node_header,
    chunk_instance_name = chunk3ds::instance_name,
    chunk_pivot = chunk3ds::pivot,
    chunk_node_id = chunk3ds::node_id,
};

// ---- world ----------------------------------------------------------------

struct TextureMap {
    std::string file;
    uint16_t percent = 100;
    uint16_t tiling = 0;
    float u_scale = 1, v_scale = 1, u_offset = 0, v_offset = 0, angle = 0;
};

enum Shading : uint16_t {
    shading_flat = 1,
    shading_gouraud = 2,
    shading_phong = 3,
    shading_metal = 4
};

struct Material {
    std::string name;
    Rgb ambient, diffuse, specular;
    uint16_t shininess = 0, shin_strength = 0, transparency = 0;  // percent
    uint16_t shading = shading_phong;
    bool two_sided = false;
    std::optional<TextureMap> texture;
};

// Face flag bits of the file: 1, 2, 4 visible edges; 8 u wrap; 16 v wrap.
struct Face {
    uint16_t a = 0, b = 0, c = 0, flags = 7;
};

struct FaceGroup {
    std::string material;
    std::vector<uint16_t> faces;
};

// The mesh's local frame: its axes and origin in world coordinates.
struct MeshMatrix {
    Vec3 x_axis{1, 0, 0}, y_axis{0, 1, 0}, z_axis{0, 0, 1}, origin;
};

struct Mesh {
    std::string name;
    std::vector<Vec3> vertices;            // world coordinates
    std::vector<std::array<float, 2>> uv;  // written when not empty
    MeshMatrix matrix;
    std::vector<Face> faces;
    std::vector<FaceGroup> groups;
    bool smoothing = false;  // one smoothing group (bit 0) per face
    // Each face's smoothing mask, in face order; written in place of `smoothing`
    // when not empty.
    std::vector<uint32_t> smoothing_masks;
};

struct Camera {
    std::string name;
    Vec3 position, target;
    float bank = 0;  // degrees
    // A lens outside the table of standard lenses, which every reader converts
    // to 48.9898 degrees alike (2400 / lens = lens).
    float lens = 48.989795f;
};

struct Light {
    std::string name;
    Vec3 position;
    Rgb color{1, 1, 1};
    bool spot = false;
    Vec3 target;  // spot lights only
    float hotspot = 0, falloff = 0, roll = 0;
};

// ---- keyframer ------------------------------------------------------------

enum NodeType : uint16_t {
    node_ambient = chunk3ds::ambient_node,
    node_object = chunk3ds::object_node,
    node_camera = chunk3ds::camera_node,
    node_camera_target = chunk3ds::camera_target_node,
    node_omni = chunk3ds::omni_node,
    node_light_target = chunk3ds::light_target_node,
    node_spot = chunk3ds::spot_node,
};

enum TrackType : uint16_t {
    track_position = chunk3ds::position_track,
    track_rotation = chunk3ds::rotation_track,
    track_scale = chunk3ds::scale_track,
    track_fov = chunk3ds::fov_track,
    track_roll = chunk3ds::roll_track,
    track_color = chunk3ds::color_track,
    track_morph = chunk3ds::morph_track,
    track_hide = chunk3ds::hide_track,
};

// The spline parameters that are not zero are written, each with its flag bit.
struct Key {
    uint32_t frame = 0;
    float tension = 0, continuity = 0, bias = 0, ease_to = 0, ease_from = 0;
    std::array<float, 4> value{};  // as the track type lays it out (below)
    std::string target;            // morph keys: the object morphed to
};

Key position_key(uint32_t frame, Vec3 position);           // also scale keys
Key rotation_key(uint32_t frame, float angle, Vec3 axis);  // relative to the previous key
Key scalar_key(uint32_t frame, float value);               // fov, roll
Key color_key(uint32_t frame, Rgb color);
Key morph_key(uint32_t frame, std::string target);
Key hide_key(uint32_t frame);

struct Track {
    uint16_t type = track_position;
    uint16_t flags = 0;  // file track flags: 2 repeat, 3 loop
    std::vector<Key> keys;
};

// Node flags1 bit 0x800: the object is not drawn (morph targets).
inline constexpr uint16_t node_hidden = 0x800;

struct Node {
    uint16_t type = node_object;
    int32_t id = -1;  // written as a node id chunk when not negative
    std::string name;
    uint16_t flags1 = 0, flags2 = 0;
    int16_t parent = -1;
    std::string instance;  // instance name chunk when not empty
    std::optional<Vec3> pivot;
    std::vector<Track> tracks;  // in file order
};

struct Keyframer {
    uint16_t revision = 5;
    std::string scene_name;
    uint32_t length = 100;
    uint32_t start = 0, end = 100;
    uint32_t current = 0;
    std::vector<Node> nodes;
};

// ---- file -----------------------------------------------------------------

struct File {
    uint32_t version = 3;
    uint32_t mesh_version = 3;  // lands at offset 28, where readers check the version
    float master_scale = 1;
    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    std::vector<Camera> cameras;
    std::vector<Light> lights;
    std::optional<Keyframer> keyframer;
};

// The whole file: main chunk, version, editor chunk with the mesh version first,
// then materials, meshes, cameras and lights, then the keyframer section.
std::vector<uint8_t> write_file(const File& file);

// The pieces write_file is made of, each one chunk with its sub-chunks.
void write_material(ChunkWriter& out, const Material& material);
void write_mesh(ChunkWriter& out, const Mesh& mesh);  // a named object
void write_camera(ChunkWriter& out, const Camera& camera);
void write_light(ChunkWriter& out, const Light& light);
void write_keyframer(ChunkWriter& out, const Keyframer& keyframer);
void write_node(ChunkWriter& out, const Node& node);
void write_track(ChunkWriter& out, const Track& track);

}  // namespace writer3ds
