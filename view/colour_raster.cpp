// The true-colour filler: spans of a triangle within one tile, every attribute
// interpolated over z from the triangle's plane equations.
#include "view/colour_raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Draws one triangle into one tile, testing depth and shading at pixel centres. Inverse depth, and
// attributes multiplied by it, are linear across the screen, so they become plane equations that
// are stepped along each row; dividing by the interpolated inverse depth then recovers the
// perspective-correct value. The target's pixels and depths carry the result from one call to the
// next. Blended faces test depth without storing it, so opaque faces have to be drawn before them,
// and overlapping blended faces depend on their order.
constexpr int attributes = 8;  // u, v, r, g, b, sr, sg, sb

// A value at corner a and its change per pixel across and down.
struct Plane {
    float at_a, per_x, per_y;
    // The offsets are measured from corner a, not from the screen's origin.
    float at(float dx, float dy) const { return at_a + per_x * dx + per_y * dy; }
};

// Solves for the slopes that reproduce vb and vc. With b at (4, 0), c at (0, 2) and values 1, 3,
// 2, the area term is 8 and both slopes are 0.5. The area keeps its sign, so either winding works.
Plane plane(float va, float vb, float vc, float bx, float by, float cx, float cy, float inv_area) {
    const float db = vb - va, dc = vc - va;
    return {va, (db * cy - dc * by) * inv_area, (dc * bx - db * cx) * inv_area};
}

// A texel index along one axis: repeated, mirrored or clamped.
int32_t wrap(int32_t i, int32_t n, bool mirror, bool clamp) {
    if (clamp) return std::clamp(i, 0, n - 1);
    if (mirror) {
        // One period is the texture followed by its reverse: for n = 4, index 5 gives 2 and index
        // -1 becomes 7, then 0.
        int32_t p = i % (2 * n);
        if (p < 0) p += 2 * n;
        return p < n ? p : 2 * n - 1 - p;
    }
    // The remainder takes the sign of i, so -1 with n = 4 has to be lifted to 3.
    int32_t p = i % n;
    return p < 0 ? p + n : p;
}

uint8_t to_byte(float c) { return uint8_t(std::clamp(c, 0.0f, 255.0f) + 0.5f); }

}  // namespace

void sample_bilinear(const ColourTexture& t, float u, float v, float out[4]) {
    // Far repeats are brought next to 0 so that the texel arithmetic stays exact.
    constexpr float limit = 1.0e6f;
    // Texel centres lie at halves: with width 4, u = 0.375 gives x = 1, exactly texel 1.
    const float x = std::clamp(u * t.width - 0.5f, -limit, limit);
    const float y = std::clamp(v * t.height - 0.5f, -limit, limit);
    // Rounding down rather than towards zero keeps the weights in 0 to 1 for negative positions:
    // -0.25 gives texel -1 and weight 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const float ax = x - fx, ay = y - fy;
    const int32_t x0 = wrap(int32_t(fx), t.width, t.mirror, t.clamp);
    // The neighbour is wrapped on its own, so filtering blends across the seam of a repeating
    // texture.
    const int32_t x1 = wrap(int32_t(fx) + 1, t.width, t.mirror, t.clamp);
    const int32_t y0 = wrap(int32_t(fy), t.height, t.mirror, t.clamp);
    const int32_t y1 = wrap(int32_t(fy) + 1, t.height, t.mirror, t.clamp);
    const uint8_t* p00 = t.rgba + (size_t(y0) * t.width + x0) * 4;
    const uint8_t* p10 = t.rgba + (size_t(y0) * t.width + x1) * 4;
    const uint8_t* p01 = t.rgba + (size_t(y1) * t.width + x0) * 4;
    const uint8_t* p11 = t.rgba + (size_t(y1) * t.width + x1) * 4;
    for (int k = 0; k < 4; ++k) {
        const float top = p00[k] + (p10[k] - p00[k]) * ax;
        const float bottom = p01[k] + (p11[k] - p01[k]) * ax;
        out[k] = top + (bottom - top) * ay;
    }
}

void fill_colour_face(const ColourTarget& target, const ColourFace& face) {
    const ShadedVertex& a = face.v[0];
    const ShadedVertex& b = face.v[1];
    const ShadedVertex& c = face.v[2];
    const float bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
    const float area = bx * cy - by * cx;
    // A triangle with almost no area would make the slopes blow up.
    if (!std::isfinite(area) || std::fabs(area) < 1e-6f) return;
    const float inv = 1.0f / area;

    const Plane w = plane(a.inv_z, b.inv_z, c.inv_z, bx, by, cx, cy, inv);
    Plane attr[attributes];
    {
        const ShadedVertex* corners[3] = {&a, &b, &c};
        float values[3][attributes];
        for (int k = 0; k < 3; ++k) {
            const ShadedVertex& s = *corners[k];
            const float in[attributes] = {s.u, s.v, s.a[0], s.a[1], s.a[2], s.a[3], s.a[4], s.a[5]};
            for (int i = 0; i < attributes; ++i) values[k][i] = in[i] * s.inv_z;
        }
        for (int i = 0; i < attributes; ++i)
            attr[i] = plane(values[0][i], values[1][i], values[2][i], bx, by, cx, cy, inv);
    }

    // Rows by the corners sorted top to bottom.
    const ShadedVertex *p0 = &a, *p1 = &b, *p2 = &c;
    // Only these pointers are sorted; the planes stay anchored at corner a.
    if (p1->y < p0->y) std::swap(p0, p1);
    if (p2->y < p0->y) std::swap(p0, p2);
    if (p2->y < p1->y) std::swap(p1, p2);
    const float top = std::max(p0->y, float(target.y0));
    const float bottom = std::min(p2->y, float(target.y1));
    if (!(top < bottom)) return;
    // A row counts when its centre is at or below the top and above the bottom: 2.5 to 4.5 covers
    // rows 2 and 3. Triangles sharing an edge therefore do not both fill a centre lying on it.
    const int32_t first_row = std::max(int32_t(std::ceil(top - 0.5f)), target.y0);
    const int32_t end_row = std::min(int32_t(std::ceil(bottom - 0.5f)), target.y1);
    const float long_dy = p2->y - p0->y;
    const ColourTexture* texture = face.texture;
    const float opacity = face.opacity;

    for (int32_t row = first_row; row < end_row; ++row) {
        const float yc = row + 0.5f;
        // The edge from p0 to p2 spans every row; the other side switches edges at p1. The early
        // return above guarantees that long_dy is positive.
        const float xl = p0->x + (p2->x - p0->x) * ((yc - p0->y) / long_dy);
        float xs;
        if (yc < p1->y)
            xs = p0->x + (p1->x - p0->x) * ((yc - p0->y) / (p1->y - p0->y));
        else if (p2->y > p1->y)
            xs = p1->x + (p2->x - p1->x) * ((yc - p1->y) / (p2->y - p1->y));
        else
            xs = p1->x;
        const float left = std::max(std::min(xl, xs), float(target.x0));
        const float right = std::min(std::max(xl, xs), float(target.x1));
        if (!(left < right)) continue;
        const int32_t x0 = std::max(int32_t(std::ceil(left - 0.5f)), target.x0);
        const int32_t x1 = std::min(int32_t(std::ceil(right - 0.5f)), target.x1);
        if (x0 >= x1) continue;

        const float dx = x0 + 0.5f - a.x, dy = yc - a.y;
        float z = w.at(dx, dy);
        float s[attributes];
        for (int i = 0; i < attributes; ++i) s[i] = attr[i].at(dx, dy);
        uint32_t* pixel = target.pixels + size_t(row) * target.width;
        float* depth = target.depth + size_t(row) * target.width;
        for (int32_t x = x0; x < x1; ++x) {
            // Larger means nearer. Equal depth fails, so the first opaque face drawn keeps the
            // pixel.
            if (z > depth[x] && z > 0.0f) {
                const float rz = 1.0f / z;
                float r, g, bl, hr, hg, hb;
                if (face.per_pixel) {
                    const Vector p{s[2] * rz, s[3] * rz, s[4] * rz};
                    Vector n{s[5] * rz, s[6] * rz, s[7] * rz};
                    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                    // Interpolating between unit normals shortens them, so the length is restored
                    // before lighting.
                    if (len > 0) n = {n.x / len, n.y / len, n.z / len};
                    Color lit, highlight;
                    light_point(*face.lights, face.surface, p, n, &lit, &highlight);
                    r = lit.r, g = lit.g, bl = lit.b;
                    hr = highlight.r, hg = highlight.g, hb = highlight.b;
                } else {
                    r = s[2] * rz, g = s[3] * rz, bl = s[4] * rz;
                    hr = s[5] * rz, hg = s[6] * rz, hb = s[7] * rz;
                }
                float alpha = opacity;
                if (texture) {
                    float texel[4];
                    sample_bilinear(*texture, s[0] * rz, s[1] * rz, texel);
                    // Texels already run from 0 to 255, which puts the product on the byte scale
                    // that the untextured branch reaches by multiplying.
                    r *= texel[0];
                    g *= texel[1];
                    bl *= texel[2];
                    alpha *= texel[3] * (1.0f / 255.0f);
                } else {
                    r *= 255.0f;
                    g *= 255.0f;
                    bl *= 255.0f;
                }
                // Added after the texel multiplication, so the texture does not tint the
                // highlight.
                r += hr * 255.0f;
                g += hg * 255.0f;
                bl += hb * 255.0f;
                const uint32_t old = pixel[x];
                const float or_ = float(old & 0xFF), og = float(old >> 8 & 0xFF),
                            ob = float(old >> 16 & 0xFF);
                uint32_t out_alpha = old & 0xFF000000u;
                // Opaque faces ignore alpha, including the texture's own.
                if (face.blend == blend_opaque) {
                    depth[x] = z;
                    out_alpha = 0xFF000000u;
                } else if (face.blend == blend_over) {
                    r = or_ + (r - or_) * alpha;
                    g = og + (g - og) * alpha;
                    bl = ob + (bl - ob) * alpha;
                    // Coverage adds up as glass over glass does.
                    const float oa = float(old >> 24);
                    // Half opacity over coverage 128 gives 128 + 127 * 0.5 = 191.5, stored as 192.
                    out_alpha = uint32_t(to_byte(oa + (255.0f - oa) * alpha)) << 24;
                } else {
                    r = or_ + r * alpha;
                    g = og + g * alpha;
                    bl = ob + bl * alpha;
                }
                pixel[x] = uint32_t(to_byte(r)) | uint32_t(to_byte(g)) << 8 |
                           uint32_t(to_byte(bl)) << 16 | out_alpha;
            }
            // Stepping happens for hidden pixels too, or the attributes would lag behind x.
            z += w.per_x;
            for (int i = 0; i < attributes; ++i) s[i] += attr[i].per_x;
        }
    }
}
