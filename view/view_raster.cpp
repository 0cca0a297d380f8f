// The depth-tested fillers: one scanline walker, with the attributes of a pixel
// taken from the triangle's plane equations.
#include "view/view_raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// An attribute's value at corner a and its change per pixel across and down.
struct Plane {
    float at_a, per_x, per_y;
};

Plane plane(float va, float vb, float vc, float bx, float by, float cx, float cy, float inv_area) {
    const float db = vb - va, dc = vc - va;
    return {va, (db * cy - dc * by) * inv_area, (dc * bx - db * cx) * inv_area};
}

// Walks the rows and columns whose pixel centres lie inside the triangle and
// calls span(row, first column, end column, x of the first centre, y of the
// row's centres) for each row that has any.
template <class Span>
void walk(const ViewTarget& target, const ViewVertex* p0, const ViewVertex* p1,
          const ViewVertex* p2, Span span) {
    if (p1->y < p0->y) std::swap(p0, p1);
    if (p2->y < p0->y) std::swap(p0, p2);
    if (p2->y < p1->y) std::swap(p1, p2);
    // Rows whose centre y + 0.5 lies in [top, bottom).
    const float top = std::max(p0->y, 0.0f), bottom = std::min(p2->y, float(target.height));
    if (!(top < bottom)) return;
    const int32_t first_row = int32_t(std::ceil(top - 0.5f));
    const int32_t end_row = int32_t(std::ceil(bottom - 0.5f));
    const float long_dy = p2->y - p0->y;
    for (int32_t row = first_row; row < end_row; ++row) {
        const float yc = row + 0.5f;
        const float xl = p0->x + (p2->x - p0->x) * ((yc - p0->y) / long_dy);
        float xs;
        if (yc < p1->y)
            xs = p0->x + (p1->x - p0->x) * ((yc - p0->y) / (p1->y - p0->y));
        else if (p2->y > p1->y)
            xs = p1->x + (p2->x - p1->x) * ((yc - p1->y) / (p2->y - p1->y));
        else
            xs = p1->x;
        float left = std::min(xl, xs), right = std::max(xl, xs);
        left = std::max(left, 0.0f);
        right = std::min(right, float(target.width));
        if (!(left < right)) continue;
        const int32_t first_col = int32_t(std::ceil(left - 0.5f));
        const int32_t end_col = int32_t(std::ceil(right - 0.5f));
        if (first_col < end_col) span(row, first_col, end_col, first_col + 0.5f, yc);
    }
}

// 1 / twice the signed area, or 0 for a triangle without area (or one so thin
// that its planes would not be finite).
float inverse_area(const ViewVertex& a, const ViewVertex& b, const ViewVertex& c, float* bx,
                   float* by, float* cx, float* cy) {
    *bx = b.x - a.x;
    *by = b.y - a.y;
    *cx = c.x - a.x;
    *cy = c.y - a.y;
    const float area = *bx * *cy - *by * *cx;
    if (!std::isfinite(area) || std::fabs(area) < 1e-6f) return 0.0f;
    return 1.0f / area;
}

float value_at(const Plane& p, const ViewVertex& a, float x, float y) {
    return p.at_a + p.per_x * (x - a.x) + p.per_y * (y - a.y);
}

}  // namespace

void fill_flat_depth(const ViewTarget& target, const ViewVertex& a, const ViewVertex& b,
                     const ViewVertex& c, uint8_t colour) {
    float bx, by, cx, cy;
    const float inv = inverse_area(a, b, c, &bx, &by, &cx, &cy);
    if (inv == 0.0f) return;
    const Plane w = plane(a.inv_z, b.inv_z, c.inv_z, bx, by, cx, cy, inv);
    walk(target, &a, &b, &c, [&](int32_t row, int32_t x0, int32_t x1, float xc, float yc) {
        uint8_t* pixel = target.pixels + row * target.width;
        float* depth = target.depth + row * target.width;
        float z = value_at(w, a, xc, yc);
        for (int32_t x = x0; x < x1; ++x, z += w.per_x) {
            if (z > depth[x]) {
                depth[x] = z;
                pixel[x] = colour;
            }
        }
    });
}

void fill_ramp_depth(const ViewTarget& target, const ViewVertex& a, const ViewVertex& b,
                     const ViewVertex& c, const uint8_t* ramp, int32_t levels) {
    float bx, by, cx, cy;
    const float inv = inverse_area(a, b, c, &bx, &by, &cx, &cy);
    if (inv == 0.0f) return;
    const Plane w = plane(a.inv_z, b.inv_z, c.inv_z, bx, by, cx, cy, inv);
    const float scale = float(levels - 1);
    const Plane s = plane(a.shade * scale + 0.5f, b.shade * scale + 0.5f, c.shade * scale + 0.5f,
                          bx, by, cx, cy, inv);
    walk(target, &a, &b, &c, [&](int32_t row, int32_t x0, int32_t x1, float xc, float yc) {
        uint8_t* pixel = target.pixels + row * target.width;
        float* depth = target.depth + row * target.width;
        float z = value_at(w, a, xc, yc);
        float level = value_at(s, a, xc, yc);
        for (int32_t x = x0; x < x1; ++x, z += w.per_x, level += s.per_x) {
            if (z > depth[x]) {
                depth[x] = z;
                // The plane may reach a little past the corners' range at the
                // edges of the triangle.
                const int32_t i = std::clamp(int32_t(level), 0, levels - 1);
                pixel[x] = ramp[i];
            }
        }
    });
}

void fill_textured_depth(const ViewTarget& target, const ViewVertex& a, const ViewVertex& b,
                         const ViewVertex& c, const ViewTexture& texture) {
    float bx, by, cx, cy;
    const float inv = inverse_area(a, b, c, &bx, &by, &cx, &cy);
    if (inv == 0.0f) return;
    // The coordinates are moved by whole repeats next to 0 so that they stay
    // small enough for exact texel arithmetic.
    const float u0 = std::floor(std::min({a.u, b.u, c.u}) / texture.width) * texture.width;
    const float v0 = std::floor(std::min({a.v, b.v, c.v}) / texture.height) * texture.height;
    const Plane w = plane(a.inv_z, b.inv_z, c.inv_z, bx, by, cx, cy, inv);
    const Plane uw = plane((a.u - u0) * a.inv_z, (b.u - u0) * b.inv_z, (c.u - u0) * c.inv_z, bx, by,
                           cx, cy, inv);
    const Plane vw = plane((a.v - v0) * a.inv_z, (b.v - v0) * b.inv_z, (c.v - v0) * c.inv_z, bx, by,
                           cx, cy, inv);
    const uint32_t umask = uint32_t(texture.width - 1), vmask = uint32_t(texture.height - 1);
    const int32_t shift = __builtin_ctz(uint32_t(texture.width));
    constexpr float limit = 1.0e9f;
    walk(target, &a, &b, &c, [&](int32_t row, int32_t x0, int32_t x1, float xc, float yc) {
        uint8_t* pixel = target.pixels + row * target.width;
        float* depth = target.depth + row * target.width;
        float z = value_at(w, a, xc, yc);
        float su = value_at(uw, a, xc, yc);
        float sv = value_at(vw, a, xc, yc);
        for (int32_t x = x0; x < x1; ++x, z += w.per_x, su += uw.per_x, sv += vw.per_x) {
            if (z > depth[x] && z > 0.0f) {
                depth[x] = z;
                const float r = 1.0f / z;
                const float u = std::clamp(su * r, 0.0f, limit);
                const float v = std::clamp(sv * r, 0.0f, limit);
                const uint32_t tu = uint32_t(u) & umask, tv = uint32_t(v) & vmask;
                pixel[x] = texture.texels[(tv << shift) | tu];
            }
        }
    });
}
