// render/render_work.h: what the renderer did, counted where it does it, so that
// a frame can be priced as a slower machine would have taken to draw it. The
// counts only grow; whoever prices a frame takes a copy and clears them.
#pragma once
#include <cstdint>

struct RenderWork {
    int64_t faces_listed = 0;  // faces given a depth key in the draw list
    int64_t sort_steps = 0;    // keys the depth sort's partitions passed over
    int64_t faces_drawn = 0;   // faces ordered by depth and tested at the near plane
    int64_t triangles = 0;     // triangles projected and handed to a filler
    int64_t rows = 0;          // scan lines the fillers walked
    int64_t pixels = 0;        // pixels the fillers wrote
};

extern RenderWork render_work;
