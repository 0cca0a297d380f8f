// scene/scene.h: the keyframer scene engine, the one header its users include.
//
// Records and ownership: scene/records.h. Everything the two lists of a Scene
// own (records, names, mesh arrays, map filenames, track blocks, tracks, keys) is
// released with free() by scene_free_world and scene_free_motion, so it must be
// allocated with malloc or calloc (scene_strdup and scene_alloc_tracks help).
// Vector, matrix and quaternion math: scene/vecmath.h, scene/quaternion.h.
// Engine state, lists and lookup: scene/engine.h. Tracks: scene/tracks.h.
// Per-frame update: scene/update.h. Normals by smoothing group:
// scene/smoothing.h. Result codes: scene/errors.h.
#pragma once
#include "scene/export.h"
#include <cstdint>
#include <cstdio>
#include "scene/engine.h"
#include "scene/errors.h"
#include "scene/quaternion.h"
#include "scene/records.h"
#include "scene/smoothing.h"
#include "scene/tracks.h"
#include "scene/update.h"
#include "scene/vecmath.h"

// ---- Scene files (library scene_io) ----
//
// The format is chosen by the extension of the file's own name (the last
// component of the path: a directory's dots do not count), the text after its
// first "." (its last with opt_compat), without regard to case: "3DS" (read
// only) or "VRN" (the native format); anything else gives err_badformat. During
// a call the target scene is the current scene; afterwards the previously
// current one is current again (when there was one).

// One entry of the format table; an absent operation is null. Each takes a
// stream opened in binary mode at offset 0 and works on the current scene.
struct SceneFormat {
    const char* tag;  // the extension, 3 upper-case letters
    int (*load_world)(std::FILE* stream);
    int (*load_motion)(std::FILE* stream);
    int (*save)(std::FILE* stream);
};

extern KELPOSCENE_API const SceneFormat scene_formats[2];

// Clears the scene, reads its world list, computes bounds (and normals with
// opt_normals). On failure the world list read so far is freed.
KELPOSCENE_API int scene_load_world(const char* name, Scene* scene);
// Appends the file's keyframer list to a scene whose world list is loaded, then
// evaluates it at frame 0. On failure the keyframer list is freed.
KELPOSCENE_API int scene_load_motion(const char* name, Scene* scene);
// scene_load_world, then scene_load_motion; the first failure ends it.
KELPOSCENE_API int scene_load(const char* name, Scene* scene);
KELPOSCENE_API int scene_save(const char* name, Scene* scene);

// The format a file name names, by the rule above; null for none. For callers
// that open the file themselves and decide its format once.
KELPOSCENE_API const SceneFormat* scene_format_of(const char* name);
// scene_load on a stream the caller opened (binary, at offset 0, seekable: the
// keyframer is read from the start again) in `format`; the stream stays open.
// err_nullptr without a stream or scene, err_badformat for a null format or one
// that cannot be read.
KELPOSCENE_API int scene_load_stream(std::FILE* stream, const SceneFormat* format, Scene* scene);
// scene_save into a stream the caller opened; the stream stays open and the
// caller's fclose (or fflush) says whether the data reached it. err_badformat
// for a null format or one that cannot be written.
KELPOSCENE_API int scene_save_stream(std::FILE* stream, const SceneFormat* format, Scene* scene);

// ---- Diagnostic dumps (standard output) ----
//
// They only read: not even track cursors change. A text that is not there (a
// null or empty name, a null map file name, a morph key's missing object, a
// node without a world record) prints as "(none)"; an empty map file name
// prints as empty.

KELPOSCENE_API void scene_dump_world();      // every world record of the current scene, meshes included
KELPOSCENE_API void scene_dump_keyframer();  // every keyframer node with its tracks' keys
// One track's part of the keyframer dump; form 0 scalar, 1 vector, 2 colour,
// 3 rotation, 4 morph, 5 hide. A null track prints nothing.
KELPOSCENE_API void track_dump(const Track* track, const char* label, int32_t form);
// One map's part of the world dump.
KELPOSCENE_API void map_dump(const MaterialMap* map, const char* label);
