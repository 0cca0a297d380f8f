// Antialiased shapes drawn from signed distances.
#include "tools/art/shapes.h"

#include <algorithm>
#include <cmath>

namespace art {

// The parameters are captured by value, here and in the other shapes, so the returned function can
// outlive this call.
Sdf circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Sdf ellipse(float cx, float cy, float rx, float ry) {
    // Distance scaled by the gradient of the implicit function: exact on the
    // outline, which is all the antialiasing and a few pixels of rim need.
    return [=](float x, float y) {
        float u = (x - cx) / rx, v = (y - cy) / ry;
        float k = std::hypot(u, v);
        // At the centre g would be 0 too; the distance to the nearest outline point is the smaller
        // radius.
        if (k == 0.0f) return -std::min(rx, ry);
        float g = std::hypot(u / rx, v / ry);
        // With radii 10 and 5, a point 12 to the right of the centre has k = 1.2 and g = 0.12,
        // giving 2.
        return (k - 1.0f) * k / g;
    };
}

Sdf box(float x0, float y0, float x1, float y1, float round) {
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    // The half sizes shrink by the corner radius, which the final subtraction adds back all round;
    // round should not exceed half the shorter side.
    float hx = (x1 - x0) * 0.5f - round, hy = (y1 - y0) * 0.5f - round;
    return [=](float x, float y) {
        float dx = std::abs(x - cx) - hx, dy = std::abs(y - cy) - hy;
        float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
        // At most one term is nonzero: the first outside the shrunken box, the second inside it.
        // For a sharp box from 0 to 10, (13, 14) gives 5 and the centre -5.
        return outside + std::min(std::max(dx, dy), 0.0f) - round;
    };
}

Sdf segment(Point a, Point b, float half_width) {
    return [=](float x, float y) {
        float px = x - a.x, py = y - a.y, bx = b.x - a.x, by = b.y - a.y;
        float len2 = bx * bx + by * by;
        // Clamping to the ends gives the stroke round caps; a segment of zero length becomes a
        // disc.
        float t = len2 > 0 ? std::clamp((px * bx + py * by) / len2, 0.0f, 1.0f) : 0.0f;
        return std::hypot(px - bx * t, py - by * t) - half_width;
    };
}

Sdf polygon(std::vector<Point> c) {
    return [c = std::move(c)](float x, float y) {
        float d2 = 1e30f;
        bool inside = false;
        // j trails i and starts at the last corner, which closes the outline. Without corners the
        // loop is skipped and every point counts as far outside.
        for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
            float ex = c[j].x - c[i].x, ey = c[j].y - c[i].y;
            float wx = x - c[i].x, wy = y - c[i].y;
            float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
            float qx = wx - ex * t, qy = wy - ey * t;
            d2 = std::min(d2, qx * qx + qy * qy);
            // The strict comparison on both ends counts a corner lying exactly at y for one side
            // only, so a crossing there is not counted twice. It also rules out level edges, whose
            // height would be a zero divisor.
            if ((c[i].y > y) != (c[j].y > y) &&
                x < (c[j].x - c[i].x) * (y - c[i].y) / (c[j].y - c[i].y) + c[i].x)
                inside = !inside;
        }
        float d = std::sqrt(d2);
        return inside ? -d : d;
    };
}

std::vector<Point> regular_polygon(float cx, float cy, float r, int sides, float angle) {
    std::vector<Point> p;
    for (int i = 0; i < sides; ++i) {
        float a = angle + static_cast<float>(i) * 6.2831853f / static_cast<float>(sides);
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

Sdf unite(Sdf a, Sdf b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Sdf subtract(Sdf a, Sdf b) {
    // Negating b swaps its inside and outside: a point 3 deep in a and 1 deep in b gives max(-3,
    // 1) = 1, outside.
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Mask shape_mask(int w, int h, const Sdf& sdf) {
    // Pixel centres lie at whole coordinates. Coverage is 1 from half a pixel inside, one half on
    // the outline and 0 from half a pixel outside.
    Mask m(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at(x, y) = clamp01(0.5f - sdf(static_cast<float>(x), static_cast<float>(y)));
    return m;
}

Mask distance_field(int w, int h, const Sdf& sdf) {
    Mask m(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.at(x, y) = sdf(static_cast<float>(x), static_cast<float>(y));
    return m;
}

void add_spot(Image& img, float cx, float cy, float radius, Rgb colour) {
    // At three radii the light has fallen to exp(-9), about 0.0001, so the cut-off does not show.
    int reach = static_cast<int>(std::ceil(radius * 3.0f));
    // Clipping to the canvas lets a spot hang over the border; one wholly outside gives an empty
    // range.
    int x0 = std::max(0, static_cast<int>(cx) - reach),
        x1 = std::min(img.width - 1, static_cast<int>(cx) + reach);
    int y0 = std::max(0, static_cast<int>(cy) - reach),
        y1 = std::min(img.height - 1, static_cast<int>(cy) + reach);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float d = std::hypot(x - cx, y - cy) / radius;
            img.at(x, y) = img.at(x, y) + colour * std::exp(-d * d);
        }
}

}  // namespace art
