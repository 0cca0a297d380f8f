// The truck's textures: wheel rim, chrome, red paint, tyre tread and the
// exhaust stacks' metal. The scene maps cylinders with u around the axis and
// v along it, the rim's caps and the tyre's tube as described with each.
#include <cmath>

#include "tools/assetmaker/pictures_scene.h"
#include "tools/assetmaker/pictures_style.h"

namespace pictures {

namespace {

using art::rgb8;

constexpr int tex_side = texture_side;
constexpr float turn = 6.2831853f;
constexpr float mid = 127.5f;

art::Gradient steel() {
    return {{0.0f, rgb8(236, 240, 248)},
            {0.45f, rgb8(150, 156, 172)},
            {0.55f, rgb8(96, 100, 114)},
            {1.0f, rgb8(196, 200, 212)}};
}

// Lays a bevelled metal part over the texture.
void part(art::Image& img, const art::Sdf& shape, const art::Gradient& face, float bevel) {
    art::Mask m = art::shape_mask(tex_side, tex_side, shape);
    art::Lettering metal;
    metal.face = face;
    metal.face_top = 0;
    metal.face_bottom = tex_side;
    metal.bevel = bevel;
    metal.outline = 1;
    metal.outline_colour = rgb8(16, 16, 20);
    metal.shadow_dx = metal.shadow_dy = 2;
    metal.shadow_blur = 2;
    art::draw_lettering(img, m, metal);
}

}  // namespace

// The rim as seen from the side: the disc fills the square, the tyre's rubber
// shows at the corners.
art::Image rim_texture() {
    art::Image img(tex_side, tex_side, rgb8(22, 22, 24));
    part(img, art::subtract(art::circle(mid, mid, 126), art::circle(mid, mid, 96)), steel(), 6);
    art::Sdf dish = art::circle(mid, mid, 97);
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * turn / 8.0f + turn / 16.0f;
        dish = art::subtract(dish, art::circle(mid + std::cos(a) * 64, mid + std::sin(a) * 64, 14));
    }
    part(img, dish, {{0.0f, rgb8(210, 214, 222)}, {1.0f, rgb8(120, 124, 136)}}, 3);
    part(img, art::circle(mid, mid, 32), steel(), 7);
    for (int i = 0; i < 5; ++i) {
        float a = static_cast<float>(i) * turn / 5.0f - turn / 4.0f;
        std::vector<art::Point> nut =
            art::regular_polygon(mid + std::cos(a) * 20, mid + std::sin(a) * 20, 5.5f, 6, a);
        part(img, art::polygon(nut), steel(), 2);
    }
    part(img, art::circle(mid, mid, 8), {{0.0f, rgb8(230, 60, 50)}, {1.0f, rgb8(110, 10, 10)}}, 3);
    return img;
}

// Chrome round a cylinder: the sky above and the ground below reflected as
// it turns (u), the reflection wavering a little along the axis (v).
art::Image chrome_texture() {
    art::Image img(tex_side, tex_side);
    art::Gradient mirror{{0.00f, rgb8(64, 84, 126)},   {0.30f, rgb8(166, 192, 230)},
                         {0.46f, rgb8(246, 248, 255)}, {0.50f, rgb8(40, 36, 40)},
                         {0.57f, rgb8(112, 98, 86)},   {0.80f, rgb8(188, 180, 170)},
                         {1.00f, rgb8(244, 244, 246)}};
    for (int v = 0; v < tex_side; ++v) {
        float waver = 0.05f * (art::fractal_noise(v / 64.0f, 0.5f, 3, 19, 4, 0) - 0.5f);
        for (int u = 0; u < tex_side; ++u) {
            float a = static_cast<float>(u) / tex_side;
            float t = 0.5f - 0.5f * std::cos(turn * (a + waver));
            art::Rgb c = mirror(t);
            // Narrow glints of the sun, twice round.
            float glint = grid_distance(static_cast<float>(u) + 20.0f, 128.0f);
            c = c + rgb8(255, 255, 255) * (0.7f * std::exp(-glint * glint / 6.0f));
            img.at(u, v) = c;
        }
    }
    return img;
}

// Glossy red paint with a white stripe across the middle: the stripe runs
// along the cab's sides and rings the traffic cones.
art::Image paint_texture() {
    art::Image img(tex_side, tex_side);
    art::Gradient gloss{{0.0f, rgb8(90, 6, 6)},     {0.35f, rgb8(176, 18, 16)},
                        {0.62f, rgb8(232, 60, 44)}, {0.70f, rgb8(255, 190, 170)},
                        {0.76f, rgb8(200, 30, 24)}, {1.0f, rgb8(120, 10, 8)}};
    for (int v = 0; v < tex_side; ++v) {
        float t = static_cast<float>(v) / (tex_side - 1);
        for (int u = 0; u < tex_side; ++u) {
            art::Rgb c = gloss(t);
            float flake = art::hash01(u, v, 3) - 0.5f;
            c = c * (1.0f + flake * 0.08f);
            float stripe = std::abs(static_cast<float>(v) - 96.0f);
            if (stripe < 10.0f) c = stripe < 8.0f ? rgb8(240, 240, 236) : rgb8(60, 8, 8);
            img.at(u, v) = c;
        }
    }
    return img;
}

// Tyre rubber. v runs round the tube from the tread's centre line (v = 0,
// the outside of the wheel) over one sidewall, the inside and the other
// sidewall back to the tread; u runs round the wheel, repeated 8 times.
art::Image tyre_texture() {
    art::Image img(tex_side, tex_side);
    for (int v = 0; v < tex_side; ++v) {
        float across = grid_distance(static_cast<float>(v), tex_side) /
                       tex_side;  // 0 tread centre .. 0.5 inside
        for (int u = 0; u < tex_side; ++u) {
            float grain = (art::hash01(u, v, 7) - 0.5f) * 0.16f;
            // The tube is lit from outside: brightest on the tread.
            float light = 1.15f - 0.6f * across;
            art::Rgb c;
            if (across < 0.2f) {
                // Tread blocks parted by chevron grooves and two grooves round the tyre.
                float chevron = grid_distance(static_cast<float>(u) + across * 160.0f, 32.0f);
                bool groove = chevron < 3.0f || std::abs(across - 0.09f) < 0.012f;
                float shoulder = art::smoothstep(0.14f, 0.2f, across);
                c = groove ? rgb8(10, 10, 12)
                           : art::mix(rgb8(58, 58, 62), rgb8(34, 34, 38), shoulder);
                if (!groove && chevron < 4.5f) c = c + rgb8(30, 30, 32);  // the lit edge of a block
            } else {
                // Sidewall with a raised ring.
                float ring = std::abs(across - 0.3f);
                c = ring < 0.015f ? rgb8(70, 70, 74) : rgb8(30, 30, 33);
            }
            img.at(u, v) = c * (light + grain);
        }
    }
    return img;
}

// Brushed steel of the exhaust stacks, ribbed every 32 rows along the stack.
art::Image metal_texture() {
    art::Image img(tex_side, tex_side);
    for (int v = 0; v < tex_side; ++v)
        for (int u = 0; u < tex_side; ++u) {
            float a = static_cast<float>(u) / tex_side;
            float sheen = 0.5f - 0.5f * std::cos(turn * a);
            // Fine streaks along the stack: lattice periods that divide 256.
            float brush = art::value_noise(u / 2.0f, v / 32.0f, 13, 128, 8);
            art::Rgb c = art::mix(rgb8(84, 88, 98), rgb8(206, 210, 220), sheen);
            c = c * (0.9f + 0.2f * brush);
            int rib = v % 32;
            if (rib == 0) c = c * 0.35f;
            if (rib == 1 || rib == 2) c = c + rgb8(50, 50, 55);
            img.at(u, v) = c;
        }
    return img;
}

}  // namespace pictures
