// render/draw_list.h: drawing the current scene's faces, far to near.
//
// After scene_update has transformed every vertex into the space of the active
// camera (x to the right, y up, z away from the viewer), a frame is drawn in two
// passes over a frame buffer that already holds the background:
//
// 1. draw_ground: the ground object "Box01", face by face in stored order, hidden
//    or not;
// 2. build_draw_list, then draw_sorted_faces: every face of every other visible
//    object, sorted by depth and drawn from the farthest to the nearest.
//
// There is no depth buffer and no back-face culling. Faces are dropped or clipped
// at the near plane z = 10 and then filled with fill_textured_triangle, using the
// texture of their object's slot. Projection uses the perspective factors of
// active_camera (render/demo_scene.h); without an active camera nothing is drawn.
#pragma once
#include <cstdint>

#include "render/raster.h"
#include "scene/records.h"

constexpr float near_plane = 10.0f;
// Faces of all objects but the ground that one frame can list.
constexpr int32_t draw_list_capacity = 20000;

struct DrawListEntry {
    int32_t face;  // index into the object's faces
    Object* object;
};

// Two arrays indexed alike and always permuted together; only the first
// last + 1 entries are meaningful.
struct DrawList {
    int32_t keys[draw_list_capacity];  // depth: the sum of the corners' z, offset
    DrawListEntry entries[draw_list_capacity];
    int32_t last;  // number of entries minus one; -1 when empty
};

extern DrawList draw_list;

// A face corner while it is sorted, clipped and wrapped; the engine's vertices
// are never written.
struct WorkingVertex {
    float x, y, z, u, v;
};

void draw_ground();
// Rebuilds the list for the current frame and sorts it. Faces beyond the capacity
// are left out.
void build_draw_list();
// Sorts entries lo to hi (inclusive) by ascending key: a quicksort with the middle
// element as pivot. Equal keys come out in whatever order its partitioning leaves
// them.
void sort_draw_list(int32_t lo, int32_t hi);
// Draws the entries from the last one (the farthest) down to entry 0.
void draw_sorted_faces();

// One face: sorted by z, dropped or clipped at the near plane, projected and
// filled.
void draw_face(Object* object, int32_t face);

// Where the edge from `in` (z >= 10) to `out` (z <= 10) meets the near plane.
// When both lie on the plane (equal z) the edge has no single crossing and `in`
// is returned unchanged.
WorkingVertex clip_to_near_plane(const WorkingVertex& in, const WorkingVertex& out);

// The screen position of a camera-space point through `camera`'s perspective
// factors, with the centre of the render target ((160, 100) on the show's
// screen) the centre of the view, and its texture coordinates
// brought into the first repeat as texel units times 64.
ScreenVertex project_vertex(const WorkingVertex& vertex, const Camera& camera);

// A texture coordinate brought into [0, 1]: whole repeats are taken off, so 2.5
// becomes 0.5 and -0.25 becomes 0.75, while 1.0 stays 1.0.
float wrap_texture_coordinate(float c);
