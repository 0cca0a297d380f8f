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

#include "tools/writer3ds/chunk_writer.h"

namespace writer3ds {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// Chunk ids of the file's main structure.
enum ChunkId : uint16_t {
    chunk_main = 0x4D4D,
    chunk_version = 0x0002,
    chunk_editor = 0x3D3D,
    chunk_mesh_version = 0x3D3E,
    chunk_master_scale = 0x0100,
    chunk_named_object = 0x4000,
    chunk_triangle_mesh = 0x4100,
    chunk_vertex_list = 0x4110,
    chunk_face_list = 0x4120,
    chunk_face_material = 0x4130,
    chunk_mapping = 0x4140,
    chunk_smoothing = 0x4150,
    chunk_mesh_matrix = 0x4160,
    chunk_light = 0x4600,
    chunk_spotlight = 0x4610,
    chunk_spot_roll = 0x4656,
    chunk_camera = 0x4700,
    chunk_color_f = 0x0010,
    chunk_color_24 = 0x0011,
    chunk_percent = 0x0030,
    chunk_material = 0xAFFF,
    chunk_material_name = 0xA000,
    chunk_ambient = 0xA010,
    chunk_diffuse = 0xA020,
    chunk_specular = 0xA030,
    chunk_shininess = 0xA040,
    chunk_shin_strength = 0xA041,
    chunk_transparency = 0xA050,
    chunk_two_sided = 0xA081,
    chunk_shading = 0xA100,
    chunk_texture_map = 0xA200,
    chunk_map_file = 0xA300,
    chunk_map_tiling = 0xA351,
    chunk_map_u_scale = 0xA354,
    chunk_map_v_scale = 0xA356,
    chunk_map_u_offset = 0xA358,
    chunk_map_v_offset = 0xA35A,
    chunk_map_angle = 0xA35C,
    chunk_keyframer = 0xB000,
    chunk_kf_header = 0xB00A,
    chunk_kf_frames = 0xB008,
    chunk_kf_current = 0xB009,
    chunk_node_header = 0xB010,
    chunk_instance_name = 0xB011,
    chunk_pivot = 0xB013,
    chunk_node_id = 0xB030,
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
    node_ambient = 0xB001,
    node_object = 0xB002,
    node_camera = 0xB003,
    node_camera_target = 0xB004,
    node_omni = 0xB005,
    node_light_target = 0xB006,
    node_spot = 0xB007,
};

enum TrackType : uint16_t {
    track_position = 0xB020,
    track_rotation = 0xB021,
    track_scale = 0xB022,
    track_fov = 0xB023,
    track_roll = 0xB024,
    track_color = 0xB025,
    track_morph = 0xB026,
    track_hide = 0xB029,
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
