// render/raster.h: the scanline triangle fillers of the renderer.
//
// Three fillers write palette indices into the frame buffer that `render_target`
// describes: affine texture mapping, one flat colour, and a palette index
// interpolated across the triangle. They share the vertex ordering, the edge
// walker and its state, the clipping and the fill rule:
//
// - rows from max(top y, 0) up to but not including min(bottom y, last row),
// - in each row the columns from the left edge's x up to but not including the
//   right edge's x, limited to 0 up to but not including the last column,
//
// so two triangles that share an edge cover each pixel along it exactly once, and
// the last column and the last row of the target (319 and 199) are never written.
// Positions are whole pixels, edges are stepped in 16.16 fixed point, and nothing
// is corrected for sub-pixel position or perspective.
#pragma once
#include <array>
#include <cstdint>

// The frame buffer the fillers draw into, and the screen the projection centres
// on (render/draw_list.h).
struct RenderTarget {
    uint8_t* buffer;   // the frame buffer, row-major
    int32_t pitch;     // bytes per row: the width
    int32_t last_col;  // width - 1
    int32_t last_row;  // height - 1
    int32_t height;
};

// Zero until render_into: the fillers then write nothing.
extern RenderTarget render_target;

// Makes `buffer`, `width` x `height` palette indices row-major, the render
// target (the show's is its 320 x 200 back buffer).
void render_into(uint8_t* buffer, int32_t width, int32_t height);

// 256 x 256 palette indices, row-major: the texel at column u and row v is byte
// v * 256 + u. Only the low 8 bits of a texel column or row are used, so the
// texture repeats in both directions.
constexpr int texture_size = 256;
using Texture = std::array<uint8_t, texture_size * texture_size>;

// One corner of a triangle on the screen. Each filler reads only its own fields.
struct ScreenVertex {
    int32_t x;          // screen column; anywhere, also far outside the screen
    int32_t y;          // screen row, growing downwards
    int32_t colour;     // fill_flat_triangle: palette index (low 8 bits)
    int32_t intensity;  // fill_gouraud_triangle: palette index 0-255
    int32_t u;          // fill_textured_triangle: texel column times 64
    int32_t v;          // fill_textured_triangle: texel row times 64
};

// The edge walker's state, shared by the three fillers (one triangle is filled at
// a time, so the fillers are not reentrant). A chain lists the vertices of one
// side of the triangle from the bottom (index 0) up; the current edge of a side
// runs from chain[index] down to chain[index - 1]. Values marked 16.16 have 16
// fraction bits. The record is filled afresh by every call and means nothing
// between calls.
struct EdgeState {
    const ScreenVertex* left_chain[3];
    const ScreenVertex* right_chain[3];
    int32_t left_index;
    int32_t right_index;
    int32_t left_rows;  // rows left on the current left edge
    int32_t right_rows;
    int32_t left_u, left_u_step;  // 16.16 texels
    int32_t left_v, left_v_step;
    int32_t left_intensity, left_intensity_step;  // 16.16
    int32_t left_x, left_x_step;                  // 16.16 pixels
    int32_t right_x, right_x_step;
    int32_t vertical_clip;    // a corner lies above row 0 or below the last row
    int32_t horizontal_clip;  // a corner lies left of column 0 or right of the last
};

extern EdgeState edge_state;

// Maps `texture` affinely across the triangle a, b, c (any order, either
// winding), using x, y, u and v.
void fill_textured_triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                            const Texture& texture);

// Fills the triangle with the low 8 bits of the colour of `a`, the first argument,
// whatever its place among the corners.
void fill_flat_triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);

// Fills the triangle with the intensity interpolated linearly between the corners;
// each pixel gets the low 8 bits of the interpolated value.
void fill_gouraud_triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
