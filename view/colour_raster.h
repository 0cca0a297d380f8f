// view/colour_raster.h: the true-colour, depth-tested triangle filler of the
// scene viewer, drawing one tile of the picture at a time.
//
// Pixel centres and coverage follow view/view_raster.h: a pixel is filled when
// its centre (x + 0.5, y + 0.5) lies in the triangle, rows and columns
// half-open. Every attribute is interpolated with perspective correction. A
// triangle is drawn only into the target's tile, so that tiles can be drawn by
// different threads at once and give the same pixels as one thread drawing them
// all.
#pragma once
#include <cstdint>

#include "view/view_lighting.h"

// Pixels as 0xAABBGGRR (bytes R, G, B, A in memory on a little-endian machine)
// and depths (1 / z, 0 infinitely far), `width` x `height` row-major; drawing
// stays in the tile [x0, x1) x [y0, y1).
struct ColourTarget {
    uint32_t* pixels;
    float* depth;
    int32_t width, height;
    int32_t x0, y0, x1, y1;
};

// One corner on the screen.
struct ShadedVertex {
    float x, y;   // pixels, y growing downwards
    float inv_z;  // 1 / camera-space depth, above 0
    float u, v;   // texture coordinates after the map's transform (1 = one repeat)
    // Lit per vertex: what multiplies the texel (or white), base colour times
    // light, then the highlight added after it (r, g, b, sr, sg, sb). Lit per
    // pixel: the camera-space position and normal (x, y, z, nx, ny, nz).
    float a[6];
};

// RGBA texels of any size, row 0 at v = 0.
struct ColourTexture {
    const uint8_t* rgba;
    int32_t width, height;
    bool mirror;  // repeats alternate in direction
    bool clamp;   // no repeats: the edge texels go on
};

enum ColourBlend : uint8_t {
    blend_opaque,    // writes colour and depth
    blend_over,      // mixes by `opacity` over what is there, depth tested, not written
    blend_additive,  // adds colour times `opacity`, depth tested, not written
};

struct ColourFace {
    ShadedVertex v[3];
    const ColourTexture* texture;  // null: untextured
    float opacity;                 // 0 to 1, for the blended kinds
    ColourBlend blend;
    // Lit at every pixel from the interpolated position and normal.
    bool per_pixel;
    SurfaceLook surface;       // per_pixel only
    const ViewLights* lights;  // per_pixel only
};

// The texel colour at (u, v), filtered bilinearly, as four 0-255 floats.
void sample_bilinear(const ColourTexture& texture, float u, float v, float out[4]);

void fill_colour_face(const ColourTarget& target, const ColourFace& face);
