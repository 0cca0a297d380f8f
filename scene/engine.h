// scene/engine.h: the engine's state, frames, lookup, list building, geometry
// set-up, collision query and freeing.
//
// The engine keeps module-level state: the current scene (most operations work on
// it), the active camera (whose matrix the transform pass applies) and the option
// bits. It is single-threaded and not reentrant. Every operation returns an
// ErrorCode (scene/errors.h) unless it says otherwise; results come back through
// pointer arguments.
#pragma once
#include "scene/export.h"
#include <cstdint>
#include "scene/records.h"

// Option bits of scene_init.
enum EngineOptions : int32_t {
    opt_hierarchy = 1,  // scene_update carries parent matrices and camera positions down
    opt_normals = 2,    // world loads compute normals; the transform pass transforms them
    opt_morph = 4,      // the transform pass morphs objects whose morph flag is set
    opt_transform = 8,  // scene_update ends with scene_transform; scene_free_mesh refuses
    opt_slerp = 16,     // rotation tracks interpolate by slerp instead of the spline
    opt_normlerp = 32,  // with 2 and 4: morphing normals interpolate the partners' normals
    opt_normcalc = 64,  // with 2 and 4, not 32: morphing normals are recomputed
    // Scene files as other programs write them: the 3DS reader takes version
    // bytes below 2, face groups naming a material defined later, or an empty or
    // missing one, and instanced meshes; the format is taken from the text after
    // the last "." of a file name rather than the first. See docs/engine.md.
    opt_compat = 128,
};

// State. scene_init drops the current scene and the active camera; scene_done
// drops the current scene and the options but keeps the active camera.
KELPOSCENE_API int scene_init(int32_t options);
KELPOSCENE_API int scene_done();
KELPOSCENE_API int32_t scene_get_options();          // the options given to scene_init
KELPOSCENE_API int scene_set_current(Scene* scene);  // 10 for null
KELPOSCENE_API int scene_get_current(Scene** out);
KELPOSCENE_API int scene_set_camera(Camera* camera);  // null switches the camera off
KELPOSCENE_API int scene_get_camera(Camera** out);

// Frames of the current scene: 9 without a scene or keyframer nodes, 8 when the
// range is empty. scene_set_frame refuses frames outside [start, end) with 6 and
// only stores the number.
KELPOSCENE_API int scene_get_frames(float* start, float* end);
KELPOSCENE_API int scene_set_frame(float frame);
KELPOSCENE_API int scene_get_frame(float* out);

// Lookup in the current scene's world list: 9 without a scene or world nodes,
// else 0 with null stored when nothing matches. Names compare byte for byte, case
// sensitive; records without a name never match. scene_find_next searches after
// the node *inout holds (null gives null).
KELPOSCENE_API int scene_find_by_name(const char* name, WorldNode** out);
KELPOSCENE_API int scene_find_by_id(int32_t id, WorldNode** out);
KELPOSCENE_API int scene_find_first(int32_t mask, WorldNode** out);
KELPOSCENE_API int scene_find_next(int32_t mask, WorldNode** inout);

// Building the current scene. scene_add_track links the new node to the first
// earlier node whose id is parent_id, at the front of its children; -1 or an
// unknown id makes a root. A record that the world list holds under another type
// than the node type animates is not attached: the node gets a null record and
// takes no part in the update. scene_set_track files a track into the slot of the
// node with that id (256 for no such node); kinds the node type does not take are
// ignored. A replaced slot's former track is not freed.
KELPOSCENE_API int scene_add_world(int32_t type, void* record);
KELPOSCENE_API int scene_add_track(int32_t type, int32_t id, int32_t parent_id, Track** tracks, void* record);
KELPOSCENE_API int scene_set_track(int32_t kind, int32_t id, Track* track);
// A calloc'd Scene with empty lists and cleared frames (null on failure, 1).
KELPOSCENE_API int scene_alloc(Scene** out);

// Geometry set-up after a world load: the object-space box of every object of the
// current scene, and one object's face and vertex normals.
KELPOSCENE_API void scene_compute_bounds();
KELPOSCENE_API void scene_compute_normals(Object* object);

// Whether the box of the object node (the first one when both are objects) holds
// the other node's box corners, position or target, strictly inside. 11 without
// an object node or against a material or ambient, 256 for an unknown type.
KELPOSCENE_API int scene_collide(WorldNode* first, WorldNode* second, int32_t* out);

// Freeing, with the scene passed explicitly: 10 for a null scene or an empty
// list. scene_free stops after a failing scene_free_world and leaves the
// keyframer list alone. scene_free_mesh frees every object's vertices, faces and
// smoothing masks (the counts stay) and refuses with 10 while the engine runs
// with opt_transform.
KELPOSCENE_API int scene_free_world(Scene* scene);
KELPOSCENE_API int scene_free_motion(Scene* scene);
KELPOSCENE_API int scene_free(Scene* scene);
KELPOSCENE_API int scene_free_mesh(Scene* scene);
// Frees one track and all its keys (null is fine): for readers and programs
// that build a track and then do not hand it to a keyframer node.
KELPOSCENE_API void scene_free_track(Track* track);

// The world type of the record that a keyframer node of `node_type` animates
// (world_camera for a camera or its target, ...); 0 for unknown node types.
KELPOSCENE_API uint32_t scene_animated_type(uint32_t node_type);
