// scene/io/chunk_ids.h: the ids of the 3DS file's chunks, named once for the
// reader, our writer and their tests.
#pragma once
#include <cstdint>

namespace chunk3ds {

// ---- the file's frame -------------------------------------------------------
inline constexpr uint16_t main = 0x4D4D;
// The reader finds the version by position, not by this id: read_3ds looks at byte 28, past the
// main header (6), a 10-byte version chunk, the editor header (6) and the mesh version header (6).
inline constexpr uint16_t version = 0x0002;
// The motion reader's table does not list this id, so that pass steps over the whole section by
// its length.
inline constexpr uint16_t editor = 0x3D3D;
inline constexpr uint16_t mesh_version = 0x3D3E;
inline constexpr uint16_t master_scale = 0x0100;
// Other top-level sections the editor chunk may stand in: a material library, a
// project file, and one more container of old files.
inline constexpr uint16_t material_library = 0x3DAA;
inline constexpr uint16_t project = 0xC23D;
inline constexpr uint16_t container_4f00 = 0x4F00;
inline constexpr uint16_t background_color = 0x1200;
inline constexpr uint16_t ambient_light = 0x2100;
inline constexpr uint16_t viewport_layout = 0x7001;

// ---- values shared by many parents ------------------------------------------
inline constexpr uint16_t color_f = 0x0010;
// Lookup goes by id alone, whatever the parent; chunk_walk stores the enclosing id in
// Walk::parent_id as it enters a level.
inline constexpr uint16_t color_24 = 0x0011;
inline constexpr uint16_t percent = 0x0030;

// ---- meshes -----------------------------------------------------------------
inline constexpr uint16_t named_object = 0x4000;
inline constexpr uint16_t triangle_mesh = 0x4100;
inline constexpr uint16_t vertex_list = 0x4110;
inline constexpr uint16_t point_flags = 0x4111;
inline constexpr uint16_t face_list = 0x4120;
inline constexpr uint16_t face_material = 0x4130;
inline constexpr uint16_t mapping = 0x4140;
inline constexpr uint16_t smoothing = 0x4150;
inline constexpr uint16_t mesh_matrix = 0x4160;
inline constexpr uint16_t mesh_color = 0x4165;
inline constexpr uint16_t mesh_texture_info = 0x4170;

// ---- lights and cameras -----------------------------------------------------
inline constexpr uint16_t light = 0x4600;
inline constexpr uint16_t spotlight = 0x4610;
inline constexpr uint16_t light_off = 0x4620;
inline constexpr uint16_t light_multiplier = 0x465B;
inline constexpr uint16_t spot_roll = 0x4656;
inline constexpr uint16_t camera = 0x4700;

// ---- materials --------------------------------------------------------------
inline constexpr uint16_t material = 0xAFFF;
inline constexpr uint16_t material_name = 0xA000;
inline constexpr uint16_t mat_ambient = 0xA010;
inline constexpr uint16_t mat_diffuse = 0xA020;
inline constexpr uint16_t mat_specular = 0xA030;
inline constexpr uint16_t mat_shininess = 0xA040;
inline constexpr uint16_t mat_shin_strength = 0xA041;
inline constexpr uint16_t mat_transparency = 0xA050;
inline constexpr uint16_t mat_trans_falloff = 0xA052;
inline constexpr uint16_t mat_refblur = 0xA053;
inline constexpr uint16_t mat_two_sided = 0xA081;
inline constexpr uint16_t mat_additive = 0xA083;
inline constexpr uint16_t mat_self_illum = 0xA084;
inline constexpr uint16_t mat_wireframe = 0xA085;
inline constexpr uint16_t mat_soften = 0xA08C;
inline constexpr uint16_t mat_shading = 0xA100;
inline constexpr uint16_t texture_map = 0xA200;
inline constexpr uint16_t reflection_map = 0xA220;
inline constexpr uint16_t bump_map = 0xA230;
inline constexpr uint16_t map_file = 0xA300;
inline constexpr uint16_t map_tiling = 0xA351;
inline constexpr uint16_t map_u_scale = 0xA354;
inline constexpr uint16_t map_v_scale = 0xA356;
inline constexpr uint16_t map_u_offset = 0xA358;
inline constexpr uint16_t map_v_offset = 0xA35A;
inline constexpr uint16_t map_angle = 0xA35C;

// ---- keyframer --------------------------------------------------------------
inline constexpr uint16_t keyframer = 0xB000;
// A node id needs a row both in keyframer_table and in node_kinds: without the first its chunk is
// skipped, without the second its header fails with err_badfile.
inline constexpr uint16_t ambient_node = 0xB001;
// Only this kind of node sets Walk::current, so an instance name or pivot after another kind's
// header is err_badfile.
inline constexpr uint16_t object_node = 0xB002;
inline constexpr uint16_t camera_node = 0xB003;
// Binds to the same Camera record as camera_node, but its parent goes into parent2 instead of
// parent1.
inline constexpr uint16_t camera_target_node = 0xB004;
inline constexpr uint16_t omni_node = 0xB005;
inline constexpr uint16_t light_target_node = 0xB006;
inline constexpr uint16_t spot_node = 0xB007;
inline constexpr uint16_t kf_frames = 0xB008;
inline constexpr uint16_t kf_current = 0xB009;
inline constexpr uint16_t kf_header = 0xB00A;
// Holds a name, 32-bit flags and a signed 16-bit parent id. The parent is sought among the nodes
// already read, so one that comes later in the file resolves to -1.
inline constexpr uint16_t node_header = 0xB010;
inline constexpr uint16_t instance_name = 0xB011;
// Subtracted from the mesh's vertices: x = 5 with a pivot x of 2 becomes 3. Compatibility mode
// delays this until after the walk, so that instance copies start from unshifted vertices.
inline constexpr uint16_t pivot = 0xB013;
inline constexpr uint16_t position_track = 0xB020;
inline constexpr uint16_t rotation_track = 0xB021;
inline constexpr uint16_t scale_track = 0xB022;
inline constexpr uint16_t fov_track = 0xB023;
inline constexpr uint16_t roll_track = 0xB024;
inline constexpr uint16_t color_track = 0xB025;
inline constexpr uint16_t morph_track = 0xB026;
inline constexpr uint16_t hide_track = 0xB029;
// Counts only if it is the last listed chunk before the node header; otherwise the header takes
// the previous number plus one. After id 5, a node without this chunk becomes 6.
inline constexpr uint16_t node_id = 0xB030;

}  // namespace chunk3ds
