// scene/smoothing.h: vertex normals by smoothing group, on a copy of a mesh's
// vertices split where groups meet.
//
// A modeller marks hard edges with smoothing groups (Object::smoothing): at a
// vertex, a face takes the average of the normals of the faces around it whose
// masks share a bit with its own, and a face of mask 0 keeps its own normal (it
// is flat). A vertex whose faces come out with different normals becomes one
// vertex per distinct normal, which a renderer or an exporter draws as separate
// vertices.
// An object without masks keeps the averaged normals of scene_compute_normals,
// bit for bit, on its vertices unsplit.
#pragma once
#include "scene/export.h"
#include <cstdint>
#include "scene/records.h"

// The split mesh. Vertex i < the object's num_vertices stands for object vertex
// i (with the normal of the first face around it); the vertices after them are
// the splits. Every array is malloc'd and freed by scene_free_smooth.
struct SmoothMesh {
    int32_t num_vertices;
    int32_t* source;   // per vertex: the object's vertex it copies
    Vector* normals;   // per vertex: unit, object space; zero where no face is
                       // around or the faces are degenerate
    int32_t* corners;  // 3 per face, in face order, a b c: the vertex of each corner
};

// Fills `out` from the object's vertex positions (`pos`), its faces and its
// smoothing masks. 10 for a null object or out, 11 when a face names a vertex
// outside the object's list, 1 when out of memory; on failure `out` is left
// empty. An object without faces gives its vertices with zero normals and no
// corners.
KELPOSCENE_API int scene_smooth_normals(const Object* object, SmoothMesh* out);

// Frees the arrays of a SmoothMesh and empties it (null is fine).
KELPOSCENE_API void scene_free_smooth(SmoothMesh* mesh);
