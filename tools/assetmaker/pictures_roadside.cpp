// The roadside's textures: grass, the street lamp, the road and the stop
// sign. Grass and road are tiled over large surfaces, so they repeat without
// a seam and without any feature big enough to show the repeat.
#include <cmath>

#include "tools/assetmaker/pictures_scene.h"
#include "tools/assetmaker/pictures_style.h"

namespace pictures {

namespace {

using art::rgb8;

constexpr int tex_side = texture_side;

}  // namespace

art::Image ground_texture() {
    art::Image img(tex_side, tex_side);
    for (int v = 0; v < tex_side; ++v)
        for (int u = 0; u < tex_side; ++u) {
            float fu = static_cast<float>(u), fv = static_cast<float>(v);
            float patches = art::fractal_noise(fu / 64.0f, fv / 64.0f, 4, 21, 4, 4);
            float blades = art::fractal_noise(fu / 4.0f, fv / 4.0f, 2, 22, 64, 64);
            float dirt = art::smoothstep(0.6f, 0.8f,
                                         art::fractal_noise(fu / 32.0f, fv / 32.0f, 3, 23, 8, 8));
            art::Rgb grass =
                art::mix(rgb8(44, 88, 26), rgb8(104, 156, 52), patches * 0.6f + blades * 0.4f);
            art::Rgb earth = art::mix(rgb8(96, 74, 44), rgb8(130, 104, 64), blades);
            img.at(u, v) = art::mix(grass, earth, dirt * 0.45f);
        }
    // A sprinkle of flowers, wrapped round the tile's edges.
    for (int i = 0; i < 40; ++i) {
        float x = art::hash01(i, 0, 24) * tex_side, y = art::hash01(i, 1, 24) * tex_side;
        art::Rgb petal = art::hash01(i, 2, 24) < 0.5f ? rgb8(250, 230, 80) : rgb8(245, 245, 240);
        for (float ox : {-256.0f, 0.0f, 256.0f})
            for (float oy : {-256.0f, 0.0f, 256.0f})
                art::add_spot(img, x + ox, y + oy, 0.6f, petal * 0.6f);
    }
    return img;
}

// The street lamp: a grey housing round a lit pane of ribbed glass. The
// scene puts one copy on every side of the lamp's boxes, pole and arm too.
art::Image lamp_texture() {
    art::Image img(tex_side, tex_side);
    for (int v = 0; v < tex_side; ++v)
        for (int u = 0; u < tex_side; ++u) {
            float n = art::fractal_noise(u / 16.0f, v / 16.0f, 3, 31, 16, 16);
            img.at(u, v) = art::mix(rgb8(70, 74, 82), rgb8(120, 124, 134), n);
        }
    art::Image glass(tex_side, tex_side);
    for (int v = 0; v < tex_side; ++v)
        for (int u = 0; u < tex_side; ++u) {
            float d = std::hypot(u - 127.5f, v - 127.5f) / 110.0f;
            art::Rgb c =
                art::mix(rgb8(255, 252, 230), rgb8(250, 190, 60), art::smoothstep(0.0f, 1.0f, d));
            float rib = 0.9f + 0.1f * std::cos(static_cast<float>(v) * 6.2831853f / 8.0f);
            glass.at(u, v) = c * rib;
        }
    art::Mask pane = art::shape_mask(tex_side, tex_side, art::box(28, 28, 228, 228, 16));
    art::Lettering frame;  // the pane sits in a bevelled frame
    frame.face = {{0.0f, rgb8(200, 204, 214)}, {1.0f, rgb8(90, 94, 104)}};
    frame.face_bottom = tex_side;
    frame.bevel = 6;
    frame.outline = 0;
    frame.shadow_strength = 0;
    art::draw_lettering(img, art::shape_mask(tex_side, tex_side, art::box(16, 16, 240, 240, 22)),
                        frame);
    for (size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = art::mix(img.px[i], glass.px[i], pane.v[i]);
    return img;
}

// Asphalt with a solid white line along each edge and a dashed one down the
// middle; u runs across the road, v along it.
art::Image road_texture() {
    art::Image img(tex_side, tex_side);
    for (int v = 0; v < tex_side; ++v)
        for (int u = 0; u < tex_side; ++u) {
            float fu = static_cast<float>(u), fv = static_cast<float>(v);
            float grit = art::hash01(u, v, 41);
            float wear = art::fractal_noise(fu / 32.0f, fv / 32.0f, 3, 42, 8, 8);
            art::Rgb c = art::mix(rgb8(58, 58, 62), rgb8(104, 104, 108), wear * 0.6f + grit * 0.4f);
            bool edge_line = (u >= 16 && u < 24) || (u >= 232 && u < 240);
            bool centre_dash = u >= 124 && u < 132 && v % 128 < 80;
            if (edge_line || centre_dash) {
                // Paint worn by the traffic: grit shows through here and there.
                float worn = art::smoothstep(0.75f, 0.9f, grit * 0.5f + wear * 0.6f);
                c = art::mix(rgb8(228, 228, 220), c, worn);
            }
            if (u < 8 || u >= 248) c = art::mix(c, rgb8(120, 112, 92), 0.5f);  // dusty shoulders
            img.at(u, v) = c;
        }
    return img;
}

// The stop sign's plate: the scene maps the octagon with its flat sides on
// the square's edges and its top row up.
art::Image stop_texture() {
    art::Image img(tex_side, tex_side, rgb8(150, 154, 160));
    const float c = 127.5f, r = 128.0f / std::cos(3.14159265f / 8.0f);
    art::Sdf outer = art::polygon(art::regular_polygon(c, c, r, 8, 3.14159265f / 8.0f));
    art::Sdf inner = art::polygon(art::regular_polygon(c, c, r - 14.0f, 8, 3.14159265f / 8.0f));
    art::Lettering plate;
    plate.face = {{0.0f, rgb8(250, 250, 250)}, {1.0f, rgb8(200, 200, 204)}};
    plate.face_bottom = tex_side;
    plate.bevel = 3;
    plate.outline = 0;
    plate.shadow_strength = 0;
    art::draw_lettering(img, art::shape_mask(tex_side, tex_side, outer), plate);
    art::Lettering red;
    red.face = {{0.0f, rgb8(226, 34, 30)}, {1.0f, rgb8(170, 14, 14)}};
    red.face_bottom = tex_side;
    red.bevel = 2;
    red.relief = 0.4f;
    red.outline = 1.5f;
    red.outline_colour = rgb8(110, 10, 10);
    red.shadow_strength = 0;
    art::draw_lettering(img, art::shape_mask(tex_side, tex_side, inner), red);
    art::TextStyle style{art::Face::bold, 84, 0.9f, 0.0f, 0.0f};
    art::TextMetrics m = art::measure("STOP", style);
    if (m.width > 196.0f) style.stretch *= 196.0f / m.width;
    m = art::measure("STOP", style);
    art::Mask letters(tex_side, tex_side);
    art::draw_text(letters, "STOP", style, c, c + m.ascent * 0.5f, art::Align::centre);
    art::paint(img, letters, rgb8(250, 250, 250));
    return img;
}

}  // namespace pictures
