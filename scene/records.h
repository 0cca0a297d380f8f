// scene/records.h: the records of an animated scene and their type codes.
//
// A Scene owns two doubly linked lists, both appended at the tail: the world list
// (cameras, lights, objects, materials, the ambient colour) and the keyframer list
// (one TrackNode per animated thing, with its tracks). TrackNodes point at the
// world records they animate; scene_update writes the tracks' values into them.
//
// Ownership. Everything a list owns is released by the engine with free(), so it
// must come from malloc, calloc or realloc (scene_strdup and scene_alloc_tracks
// help):
//   - world list, per WorldNode: the record; the name of every record; an
//     Object's vertices, faces and smoothing masks; a Material's three map
//     filenames.
//   - keyframer list, per TrackNode: its track block, every Track in the block's
//     slots (scene_track_slots), every Key of those tracks.
// The world record a TrackNode points at belongs to the world list, never to the
// keyframer list. List nodes are allocated by scene_add_world and scene_add_track.
// The Scene itself belongs to the application.
#pragma once
#include "scene/export.h"
#include <cstdint>
#include "scene/vecmath.h"

// WorldNode type codes: one bit each, so that a set of types is a mask.
enum WorldType : uint32_t {
    world_camera = 1,
    world_light = 2,
    world_object = 4,
    world_material = 8,
    world_ambient = 16,
};

// TrackNode type codes and the world record each animates.
enum TrackNodeType : uint32_t {
    node_camera = 1,         // Camera; slots: position, fov, roll
    node_camera_target = 2,  // Camera; slot: position of the target
    node_light = 4,          // Light (omni); slots: position, color
    node_spotlight = 8,      // Light (spot); slots: position, color, roll, two unused
    node_light_target = 16,  // Light (spot); slot: position of the target
    node_object = 32,        // Object; slots: position, scale, rotation, morph, hide
    node_ambient = 64,       // Ambient; slot: color
};

// The kinds of track that scene_set_track files into a node's slots.
enum TrackKind : int32_t {
    kind_position = 1,
    kind_rotation = 2,
    kind_scale = 3,
    kind_fov = 4,
    kind_roll = 5,
    kind_color = 6,
    kind_morph = 7,
    kind_hide = 8,
};

// Slots of the track blocks.
enum TrackSlot : int32_t {
    slot_position = 0,
    slot_camera_fov = 1,
    slot_camera_roll = 2,
    slot_light_color = 1,
    slot_spot_roll = 2,
    slot_object_scale = 1,
    slot_object_rotation = 2,
    slot_object_morph = 3,
    slot_object_hide = 4,
    slot_ambient_color = 0,
};

enum TrackFlags : int32_t {
    track_none = 0,
    track_repeat = 1,
    track_loop = 2,
};

enum ObjectFlags : int32_t {
    object_hidden = 1,          // current value of the hide track
    object_display_hidden = 2,  // fixed attribute from the file
    object_dummy = 4,           // no geometry; a node of the keyframer hierarchy
    object_morph = 8,           // set while the morph track yields a value
};

enum LightKind : int32_t {
    light_omni = 1,
    light_spot = 2,
};

enum LightFlags : int32_t {
    light_off = 1,         // switched off in the file
    light_multiplied = 2,  // `multiplier` holds the file's multiplier
};

enum Shading : int32_t {
    shading_flat = 1,
    shading_gouraud = 2,
    shading_phong = 3,
    shading_metal = 4,
};

enum MaterialFlags : int32_t {
    material_twosided = 1,
    material_soften = 2,
    material_wireframe = 4,
    material_transparency_add = 8,
};

enum MapFlags : int32_t {
    map_mirror = 2,
    map_negative = 8,
};

struct Key {
    float frame;
    float tension;
    float bias;
    float continuity;
    float ease_to;
    float ease_from;
    // Position, scale: a Vector in val[0..2]; colour: a Color; fov, roll: val[0] in
    // degrees; rotation: val[0] the accumulated angle (radians), val[1..3] the axis
    // of this key's own rotation; morph (object id) and hide (non-zero = hidden): an
    // int32 stored bit for bit in val[0] (key_get_int, key_set_int).
    float val[4];
    float ds[4];        // incoming tangent (spline_init)
    float dd[4];        // outgoing tangent (spline_init)
    Quaternion ctrl_a;  // rotation keys: control from the outgoing tangent
    Quaternion ctrl_b;  // rotation keys: control from the incoming tangent
    Quaternion quat;    // rotation keys: absolute orientation at this key
    Key* next;
    Key* prev;
};

struct Track {
    int32_t flags;  // TrackFlags
    int32_t num_keys;
    float frames;  // frame of the last key
    Key* keys;     // in ascending frame order
    // The last key after loading; the evaluators then keep in it the key their
    // previous search ended at, so that forward playback searches in constant time.
    Key* last;
};

struct Morph {
    int32_t from;  // world id of the object morphed from
    int32_t to;    // world id of the object morphed to
    float alpha;   // 0 = from, 1 = to
};

struct Camera {
    char* name;
    int32_t id;
    int32_t parent1;  // world id of the source node's parent, -1 for none
    int32_t parent2;  // world id of the target node's parent, -1 for none
    Vector position;
    Vector target;
    float fov;    // horizontal field of view, degrees
    float roll;   // degrees
    float width;  // screen size in pixels and pixel aspect, set by the application
    float height;
    float aspect;
    float persp_x;  // perspective factors, computed by scene_update
    float persp_y;
    Matrix matrix;  // world to camera, computed by scene_update
};

struct Light {
    char* name;
    int32_t id;
    int32_t parent1;  // world id of the source node's parent, -1 for none
    int32_t parent2;  // spot lights: world id of the target node's parent
    int32_t kind;     // LightKind
    Vector position;
    Vector target;  // spot lights
    float roll;     // spot lights, degrees
    float hotspot;  // spot lights, cone angles as read
    float falloff;
    Color color;
    // From 3DS files only (the native format does not hold them, and the dumps
    // do not show them): LightFlags, and the factor the colour is multiplied by
    // when light_multiplied is set (1 otherwise).
    int32_t flags;
    float multiplier;
};

struct Vertex {
    Vector pos;     // object space
    Vector tpos;    // camera space with an active camera, else world space
    Vector normal;  // object space
    // World space; normals recomputed for a morphing object (opt_normcalc) are in
    // the space of tpos.
    Vector tnormal;
    float u, v;
};

struct Material;

struct Face {
    int32_t a, b, c;  // indices into the object's vertices
    int32_t flags;
    int32_t material;  // world id of the material
    Vertex* pa;        // the same three vertices as pointers
    Vertex* pb;
    Vertex* pc;
    Material* mat;
    Vector normal;   // object space
    Vector tnormal;  // as Vertex::tnormal
};

struct Object {
    char* name;
    int32_t id;
    int32_t parent;  // world id of the parent object, -1 for none
    int32_t num_vertices;
    int32_t num_faces;
    int32_t flags;     // ObjectFlags
    Vertex* vertices;  // null for a dummy
    Face* faces;       // null for a dummy
    // The smoothing groups of the faces, one mask per face in face order: faces
    // whose masks share a bit are smoothed together where they meet, faces of
    // mask 0 are flat (scene/smoothing.h). Null when the file gave none, and
    // always after a VRN load: that format does not hold them. The normals of
    // Vertex and Face ignore the groups.
    uint32_t* smoothing;
    Vector pivot;
    Vector translate;  // from the position track
    Vector scale;      // from the scale track
    Vector bbox_min;   // over the vertex positions, object space
    Vector bbox_max;
    Vector world_bbox_min;  // the two corners transformed by matrix (not re-sorted)
    Vector world_bbox_max;
    Quaternion rotate;  // from the rotation track
    Morph morph;        // from the morph track
    Matrix matrix;      // object to world
};

struct MaterialMap {
    char* filename;  // null when the material has no such map
    int32_t flags;   // MapFlags; other bits are carried
    float u_scale;
    float v_scale;
    float u_offset;
    float v_offset;
    float angle;
};

struct Material {
    char* name;
    int32_t id;
    int32_t shading;  // Shading
    int32_t flags;    // MaterialFlags
    Color ambient;
    Color diffuse;
    Color specular;
    float shininess;
    float shin_strength;
    float transparency;
    float trans_falloff;
    float refblur;
    float self_illum;
    MaterialMap texture;
    MaterialMap bump;
    MaterialMap reflection;
};

struct Ambient {
    char* name;
    int32_t id;
    Color color;
};

struct WorldNode {
    uint32_t type;  // WorldType
    void* record;   // the record of that type
    WorldNode* next;
    WorldNode* prev;
};

struct TrackNode {
    uint32_t type;   // TrackNodeType
    int32_t id;      // keyframer node number, unique within the scene
    Track** tracks;  // the node type's block of track slots; every slot may be null
    void* record;    // the world record animated (may be null for an ambient node)
    TrackNode* parent;
    TrackNode* child;    // first child
    TrackNode* brother;  // next child of the same parent
    TrackNode* next;
    TrackNode* prev;
};

struct Scene {
    float frame_start;
    float frame_end;
    float frame;  // current frame, set by scene_set_frame
    WorldNode* world;
    WorldNode* world_tail;
    TrackNode* keyframer;
    TrackNode* keyframer_tail;
};

// The int32 that morph and hide keys keep in val[0].
KELPOSCENE_API int32_t key_get_int(const Key* key);
KELPOSCENE_API void key_set_int(Key* key, int32_t value);

// A malloc'd copy of a name, for the name fields the lists own; null when out of
// memory.
KELPOSCENE_API char* scene_strdup(const char* text);

// Number of Track slots in the block of a TrackNode type (5 for object tracks and
// spotlight sources, 3 for camera sources, 2 for light sources, 1 for the other
// node types, 0 for an unknown type).
KELPOSCENE_API int32_t scene_track_slots(uint32_t node_type);

// A calloc'd block of empty slots for a TrackNode type (at least one slot);
// null when out of memory.
KELPOSCENE_API Track** scene_alloc_tracks(uint32_t node_type);

// Appends a calloc'd key at the end of a track: links it, counts it and makes its
// frame the track's `frames`.
KELPOSCENE_API void track_append_key(Track* track, Key* key);
