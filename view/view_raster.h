// view/view_raster.h: the depth-tested triangle fillers of the scene viewer.
//
// Unlike the show's fillers (render/raster.h), which draw whatever comes last over
// what is there, these keep a depth per pixel so that faces that cross or pierce
// each other come out right in any order. They work in floating point: corners at
// sub-pixel positions, pixel centres at (x + 0.5, y + 0.5), a pixel filled when its
// centre lies in the triangle (rows and columns half-open, so two triangles that
// share an edge cover each pixel along it once), and textures mapped with
// perspective correction.
#pragma once
#include <cstdint>

// A frame of palette indices and its depth buffer, both `width` x `height`
// row-major. The depth holds 1 / z of the nearest face drawn so far; 0 (cleared)
// is infinitely far.
struct ViewTarget {
    uint8_t* pixels;
    float* depth;
    int32_t width;
    int32_t height;
};

// One corner on the screen.
struct ViewVertex {
    float x, y;   // pixels, y growing downwards
    float inv_z;  // 1 / camera-space depth, above 0
    float u, v;   // texels, for the textured filler
    float shade;  // 0 to 1 along the ramp, for the shaded filler
};

// Palette indices, row-major; both sizes powers of two, so that texel
// coordinates repeat by masking.
struct ViewTexture {
    const uint8_t* texels;
    int32_t width;
    int32_t height;
};

// One colour over the whole triangle.
void fill_flat_depth(const ViewTarget& target, const ViewVertex& a, const ViewVertex& b,
                     const ViewVertex& c, uint8_t colour);

// The shade interpolated across the triangle picks one of `levels` entries of
// `ramp` (0 the darkest).
void fill_ramp_depth(const ViewTarget& target, const ViewVertex& a, const ViewVertex& b,
                     const ViewVertex& c, const uint8_t* ramp, int32_t levels);

// The texture mapped across the triangle with perspective correction, nearest
// texel.
void fill_textured_depth(const ViewTarget& target, const ViewVertex& a, const ViewVertex& b,
                         const ViewVertex& c, const ViewTexture& texture);
