// The tunnel: a cockpit whose porthole is cut out in colour 135, and the
// texture that streams through it. The show draws the texture with the
// cockpit's palette, so both are made with one palette, in which entry 135
// is reserved for the hole: nothing else of either picture uses it. Entry 135
// is black, since the show's full-screen phases leave it visible in the
// rows the tunnel never draws (0, 1, 198 and 199).
#include <cmath>

#include "tools/assetmaker/asset.h"
#include "tools/assetmaker/pictures_style.h"

namespace {

using art::rgb8;

constexpr int pic_w = 320, pic_h = 200;
constexpr uint8_t hole_colour = 135;
constexpr int tex = 256;

// The porthole, a wide ellipse around the screen centre where the tunnel's
// vanishing point is; its bezel is a ring of this width around it.
constexpr float px = 160, py = 100, rx = 122, ry = 70, bezel_width = 13;

art::Sdf porthole() { return art::ellipse(px, py, rx, ry); }

// Riveted hull plates of the cockpit wall.
void hull(art::Image& img) {
    for (int y = 0; y < pic_h; ++y)
        for (int x = 0; x < pic_w; ++x) {
            float n = art::fractal_noise(x / 24.0f, y / 24.0f, 4, 3);
            float shade = 0.75f + 0.25f * (1.0f - static_cast<float>(y) / pic_h);
            img.at(x, y) = art::mix(rgb8(34, 40, 56), rgb8(70, 78, 96), n) * shade;
        }
    // Plate seams: a dark groove with a lit lower lip, every 50 rows and 64 columns.
    for (int y = 0; y < pic_h; ++y)
        for (int x = 0; x < pic_w; ++x) {
            int sx = (x + 32) % 64, sy = (y + 25) % 50;
            if (sx == 0 || sy == 0) img.at(x, y) = img.at(x, y) * 0.35f;
            if (sx == 1 || sy == 1) img.at(x, y) = img.at(x, y) + rgb8(40, 44, 56);
        }
    for (int y = 25 + 7; y < pic_h; y += 50)
        for (int x = 32 + 7; x < pic_w; x += 16) {
            art::add_spot(img, x + 0.6f, y + 0.6f, 1.3f, rgb8(30, 30, 30) * -1.0f);
            art::add_spot(img, static_cast<float>(x), static_cast<float>(y), 0.8f,
                          rgb8(110, 116, 130));
        }
}

// Yellow and black hazard stripes in the lower corners.
void hazard(art::Image& img) {
    art::Sdf left = art::polygon({{0, 199}, {0, 150}, {60, 199}});
    art::Sdf right = art::polygon({{319, 199}, {319, 150}, {259, 199}});
    art::Mask m = art::shape_mask(pic_w, pic_h, art::unite(left, right));
    art::Image stripes(pic_w, pic_h);
    for (int y = 0; y < pic_h; ++y)
        for (int x = 0; x < pic_w; ++x)
            stripes.at(x, y) = ((x + y) / 7) % 2 ? rgb8(230, 180, 20) : rgb8(20, 18, 10);
    for (size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = art::mix(img.px[i], stripes.px[i], m.v[i]);
}

void bezel(art::Image& img) {
    art::Sdf hole = porthole();
    art::Sdf ring_outer = art::ellipse(px, py, rx + bezel_width, ry + bezel_width);
    art::Mask ring = art::shape_mask(pic_w, pic_h, art::subtract(ring_outer, hole));
    art::Lettering steel;  // a ring is lettering too: bevelled, outlined, shaded
    steel.face = {{0.0f, rgb8(210, 220, 235)},
                  {0.45f, rgb8(120, 130, 150)},
                  {0.55f, rgb8(70, 76, 92)},
                  {1.0f, rgb8(150, 156, 170)}};
    steel.face_top = py - ry - bezel_width;
    steel.face_bottom = py + ry + bezel_width;
    steel.bevel = 5;
    steel.outline = 1.5f;
    steel.shadow_dx = steel.shadow_dy = 4;
    steel.shadow_blur = 4;
    art::draw_lettering(img, ring, steel);
    // Bolts round the ring, on its middle line.
    for (int i = 0; i < 20; ++i) {
        float a = static_cast<float>(i) * 6.2831853f / 20.0f;
        float bx = px + std::cos(a) * (rx + bezel_width * 0.5f);
        float by = py + std::sin(a) * (ry + bezel_width * 0.5f);
        art::add_spot(img, bx + 0.8f, by + 0.8f, 1.6f, rgb8(90, 90, 90) * -1.0f);
        art::add_spot(img, bx, by, 1.2f, rgb8(160, 160, 170));
    }
}

// Indicator lamps on the side panels and the name plate below the porthole.
void instruments(art::Image& img) {
    const art::Rgb lamps[] = {rgb8(255, 40, 30), rgb8(255, 180, 20), rgb8(40, 255, 80)};
    for (int i = 0; i < 3; ++i) {
        for (float x : {12.0f, 307.0f}) {
            float y = 60.0f + static_cast<float>(i) * 16.0f;
            art::Mask socket = art::shape_mask(pic_w, pic_h, art::circle(x, y, 4.5f));
            art::paint(img, socket, rgb8(12, 12, 16));
            art::add_spot(img, x, y, 2.6f, lamps[i]);
            art::add_spot(img, x - 0.8f, y - 0.8f, 0.8f, rgb8(255, 255, 255) * 0.8f);
        }
    }
    art::Mask plate = art::shape_mask(pic_w, pic_h, art::box(124, 185, 196, 198, 2));
    art::Lettering brass;
    brass.face = pictures::gold();
    brass.face_top = 185;
    brass.face_bottom = 198;
    brass.bevel = 2;
    brass.shadow_dx = brass.shadow_dy = 1;
    art::draw_lettering(img, plate, brass);
    art::Mask name(pic_w, pic_h);
    art::draw_text(name, "KELPO", {art::Face::bold, 10, 1.2f, 0.0f, 2.0f}, 160, 195,
                   art::Align::centre);
    art::paint(img, name, rgb8(50, 24, 4));
}

art::Image cockpit_picture() {
    art::Image img(pic_w, pic_h);
    hull(img);
    hazard(img);
    bezel(img);
    instruments(img);
    return img;
}

// The pixels where the tunnel shows: inside the porthole, and never in the
// rows that the tunnel does not draw.
bool is_hole(int x, int y) {
    return y >= 2 && y < pic_h - 2 &&
           porthole()(static_cast<float>(x), static_cast<float>(y)) < 0.0f;
}

// Glowing tech panels: columns wrap round the tunnel (128 per turn), rows run
// along it. Everything repeats within 256, so the texture tiles both ways.
// Panels are 16 columns by 32 rows, each of one of four kinds.
art::Rgb panel(int u, int v) {
    const int cu = u / 16, cv = v / 32;
    const float pu = static_cast<float>(u % 16) / 16.0f, pv = static_cast<float>(v % 32) / 32.0f;
    const float grain = art::fractal_noise(u / 16.0f, v / 16.0f, 3, 12, 16, 16);
    const float kind = art::hash01(cu, cv, 5);
    art::Rgb c = art::mix(rgb8(20, 28, 64), rgb8(48, 62, 116),
                          0.3f + 0.5f * art::hash01(cu, cv, 6) * 0.7f + grain * 0.3f);
    if (kind < 0.25f) {  // vents: dark slats across the panel
        if (v % 4 < 2 && pu > 0.15f && pu < 0.85f && pv > 0.12f && pv < 0.88f) c = c * 0.35f;
    } else if (kind < 0.4f) {  // a glowing window
        float d = std::max(std::abs(pu - 0.5f) / 0.32f, std::abs(pv - 0.5f) / 0.38f);
        c = c + rgb8(60, 220, 255) * (0.9f * (1.0f - art::smoothstep(0.7f, 1.0f, d)));
    } else if (kind < 0.55f) {  // a dark plate with a lamp
        c = c * 0.55f;
        float d = std::hypot((pu - 0.5f) * 16.0f, (pv - 0.7f) * 32.0f);
        c = c + rgb8(255, 190, 70) * std::exp(-d * d / 3.0f);
    }
    // Bevel: a lit top and left rim, a shaded bottom and right.
    if (pu < 0.1f || pv < 0.05f) c = c + rgb8(50, 60, 90);
    if (pu > 0.9f || pv > 0.95f) c = c * 0.45f;
    return c;
}

art::Image tunnel_texture() {
    art::Image img(tex, tex);
    for (int v = 0; v < tex; ++v)
        for (int u = 0; u < tex; ++u) {
            art::Rgb c = panel(u, v);
            float fu = static_cast<float>(u), fv = static_cast<float>(v);
            // Rings of cyan light between the rows of panels, and a dim glow in
            // the grooves between the columns.
            float ring = pictures::grid_distance(fv, 32.0f),
                  groove = pictures::grid_distance(fu, 16.0f);
            c = c + rgb8(40, 200, 255) * (0.9f * std::exp(-ring * ring / 1.2f));
            c = c + rgb8(30, 90, 200) * (0.35f * std::exp(-groove * groove / 0.8f));
            // Bands of energy twice along the tile.
            float band = pictures::grid_distance(fv + 16.0f, 128.0f);
            c = c + rgb8(230, 60, 255) * (1.1f * std::exp(-band * band / 14.0f));
            img.at(u, v) = c;
        }
    return img;
}

struct TunnelSet {
    art::VgaPalette palette;
    art::Indexed mask, texture;
};

const TunnelSet& tunnel_set() {
    static const TunnelSet set = [] {
        art::Image cockpit = cockpit_picture();
        art::Image texture = tunnel_texture();
        for (int y = 0; y < pic_h; ++y)
            for (int x = 0; x < pic_w; ++x)
                if (is_hole(x, y)) cockpit.at(x, y) = {};
        art::VgaPalette base;
        base.reserved[hole_colour] = true;  // black, and matched by nothing
        TunnelSet s;
        s.palette = art::median_cut({&cockpit, &texture}, base, 1);
        s.mask = art::quantise(cockpit, s.palette, art::Dither::diffuse, 0.6f);
        for (int y = 0; y < pic_h; ++y)
            for (int x = 0; x < pic_w; ++x)
                if (is_hole(x, y)) s.mask.at(x, y) = hole_colour;
        s.texture = art::quantise(texture, s.palette, art::Dither::ordered, 1.5f);
        return s;
    }();
    return set;
}

std::vector<uint8_t> make_mask() {
    return pictures::encode(tunnel_set().mask, tunnel_set().palette);
}
std::vector<uint8_t> make_texture() {
    return pictures::encode(tunnel_set().texture, tunnel_set().palette);
}

KELPO_ASSET("TEXTURE/TON.GIF", make_mask);
KELPO_ASSET("TEXTURE/TON2.gif", make_texture);

}  // namespace
