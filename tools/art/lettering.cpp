// Shaded, bevelled letters in the manner of the era's logos.
#include "tools/art/lettering.h"

#include <algorithm>
#include <cmath>

#include "tools/art/mask.h"

namespace art {

Relief bevel_relief(const Mask& shape, float width, float light_x, float light_y,
                    float glint_power) {
    // A rounded profile rising over `width` pixels from the edge; the slight
    // blur removes the stair steps of the distance transform.
    Mask d = distance_inside(shape);
    Mask h(shape.width, shape.height);
    for (size_t i = 0; i < d.v.size(); ++i) {
        float t = clamp01(d.v[i] / width);
        h.v[i] = std::sqrt(1.0f - (1.0f - t) * (1.0f - t)) * width;
    }
    h = blur(h, 1.2f);
    float lz = 0.6f;
    float ln = std::sqrt(light_x * light_x + light_y * light_y + lz * lz);
    float lx = light_x / ln, ly = light_y / ln;
    lz /= ln;
    Relief r{Mask(shape.width, shape.height), Mask(shape.width, shape.height)};
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x) {
            if (shape.at(x, y) <= 0.0f) continue;
            float gx = (h.get(x + 1, y) - h.get(x - 1, y)) * 0.5f;
            float gy = (h.get(x, y + 1) - h.get(x, y - 1)) * 0.5f;
            // Outside the canvas the height reads as 0, which would tilt the
            // rim at the border; shapes keep clear of the border anyway.
            float nx = -gx, ny = -gy, nz = 1.0f;
            float nn = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= nn, ny /= nn, nz /= nn;
            float lit = nx * lx + ny * ly + nz * lz;
            // Scaled so that a slope facing the light is fully lit; a light
            // from straight ahead lights every slope alike, and none more.
            r.diffuse.at(x, y) = (lit - lz) / std::max(1e-3f, 1.0f - lz);
            // Half-vector glint for a viewer straight in front.
            float hx = lx, hy = ly, hz = lz + 1.0f;
            float hn = std::sqrt(hx * hx + hy * hy + hz * hz);
            float specular = std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hn);
            r.glint.at(x, y) = nz < 0.999f ? std::pow(specular, glint_power) : 0.0f;
        }
    return r;
}

void draw_lettering(Image& img, const Mask& text, const Lettering& s) {
    if (s.glow_colour.r + s.glow_colour.g + s.glow_colour.b > 0.0f)
        add_light(img, blur(grow(text, s.glow_radius * 0.3f), s.glow_radius), s.glow_colour);
    Mask outlined = s.outline > 0 ? grow(text, s.outline) : text;
    if (s.shadow_strength > 0)
        darken(img, blur(shifted(outlined, s.shadow_dx, s.shadow_dy), s.shadow_blur),
               s.shadow_strength);
    if (s.outline > 0) paint(img, outlined, s.outline_colour);
    Relief relief = bevel_relief(text, s.bevel, s.light_x, s.light_y, s.glint_power);
    float span = s.face_bottom - s.face_top;
    for (int y = 0; y < img.height; ++y) {
        Rgb base = s.face((static_cast<float>(y) - s.face_top) / span);
        for (int x = 0; x < img.width; ++x) {
            float a = text.at(x, y);
            if (a <= 0.0f) continue;
            float lit = relief.diffuse.at(x, y) * s.relief;
            Rgb c = lit >= 0 ? mix(base, Rgb{1, 1, 1}, lit * 0.6f) : base * (1.0f + lit);
            c = c + s.glint * relief.glint.at(x, y);
            img.at(x, y) = mix(img.at(x, y), clamp01(c), a);
        }
    }
}

}  // namespace art
