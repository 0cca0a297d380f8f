// scene/update.h: bringing the current scene to its current frame.
#pragma once
#include "scene/export.h"
#include "scene/records.h"

// Evaluates every track of the keyframer list into the world records, builds the
// object matrices, applies the hierarchy (opt_hierarchy), updates every camera
// and, with opt_transform, ends with scene_transform. 9 without a scene, world
// nodes or keyframer nodes.
KELPOSCENE_API int scene_update();

// What the last scene_update did: the nodes whose tracks it evaluated and the
// vertices it transformed (scene_transform on its own adds to the count). A
// program that models the speed of a slower machine prices a frame by it.
struct UpdateWork {
    int64_t nodes = 0;
    int64_t vertices = 0;
};
KELPOSCENE_API UpdateWork scene_update_work();

// The transform pass: every object's box, vertices (tpos: camera space with an
// active camera, else world space) and, with opt_normals, normals (world space);
// morphing objects are blended from their partners with opt_morph.
KELPOSCENE_API void scene_transform();

// A camera's world-to-camera matrix and perspective factors from its position,
// target, fov, roll, width, height and aspect.
KELPOSCENE_API void camera_update(Camera* camera);
