// The two opening logos: KELPO over a neon grid under a starry sky, BRAX in
// gold against a striped sunset. Each fades in from black, out to white and
// away, so each palette spans from near black to near white.
#include <cmath>

#include "tools/assetmaker/asset.h"
#include "tools/assetmaker/pictures_style.h"

namespace {

using art::rgb8;

// Both pictures and the masks for their lettering use this one size, so text positions are given
// directly in picture pixels.
constexpr int pic_w = 320, pic_h = 200;

// A floor grid seen in perspective from above, its lines glowing in `line`
// and fading into the horizon at row `horizon`.
void neon_floor(art::Image& img, int horizon, art::Rgb line) {
    // The floor is found by inverting a perspective projection row by row: depth falls as one over
    // the distance below the horizon. With horizon 128, the first row lies 640 cells away and the
    // bottom row, 71 rows down, about 9.
    const float focal = 160, height = 40;
    // Starting one row below the horizon keeps dy at 1 or more, so the divisions below never meet
    // zero.
    for (int y = horizon + 1; y < pic_h; ++y) {
        float dy = static_cast<float>(y - horizon);
        float z = focal * height / dy / 10.0f;          // depth in grid cells
        float dz = focal * height / (dy * dy) / 10.0f;  // cells per pixel down the rows
        for (int x = 0; x < pic_w; ++x) {
            // Measuring from 159.5, between the two middle columns, keeps the grid symmetrical:
            // the centre line is half a pixel from each and covers both by 0.7.
            float wx = (static_cast<float>(x) - 159.5f) * z / focal;
            float dx = z / focal;
            // Dividing the distance to the nearest grid line by the cells per pixel turns it into
            // pixels, so lines stay equally thin on screen at any depth.
            float fx = std::abs(wx - std::round(wx)) / dx;
            float fz = std::abs(z - std::round(z)) / dz;
            // A line is full within 0.2 pixels and gone beyond 1.2. In the first 16 rows dz is at
            // least 2.5 cells, so fz stays within 0.2 and the grid merges into a solid band
            // instead of flickering into patterns.
            float cover = std::max(art::clamp01(1.2f - fx), art::clamp01(1.2f - fz));
            float fade = art::smoothstep(0.0f, 70.0f, dy);
            // The light is added to what is there, so the ground must be filled before this runs.
            // The fade holds the merged band near the horizon to about a quarter or a third of the
            // line's strength.
            img.at(x, y) = img.at(x, y) + line * (cover * (0.25f + 0.75f * fade));
        }
    }
}

art::Image kelpo_picture() {
    art::Image img(pic_w, pic_h);
    const int horizon = 128;
    art::fill_vertical(img,
                       {{0.0f, rgb8(0, 0, 8)},
                        {0.5f, rgb8(14, 8, 52)},
                        {0.85f, rgb8(80, 16, 104)},
                        {1.0f, rgb8(236, 96, 170)}},
                       0, horizon + 1);
    art::fill_vertical(img,
                       {{0.0f, rgb8(70, 12, 70)}, {0.3f, rgb8(26, 4, 40)}, {1.0f, rgb8(4, 0, 12)}},
                       horizon + 1, pic_h);
    pictures::starfield(img, 260, 11, 0, horizon - 20);
    neon_floor(img, horizon, rgb8(60, 200, 255));
    // The glow of the horizon spreads over the first rows of the floor.
    for (int y = horizon; y < pic_h; ++y)
        for (int x = 0; x < pic_w; ++x)
            img.at(x, y) =
                img.at(x, y) + rgb8(255, 80, 160) * (0.5f * std::exp(-(y - horizon) / 6.0f));

    art::TextStyle big{art::Face::display, 90, 1.0f, 0.0f, 2.0f};
    art::TextMetrics m = art::measure("KELPO", big);
    const float baseline = 112;
    art::Mask letters(pic_w, pic_h);
    art::draw_text(letters, "KELPO", big, 160, baseline, art::Align::centre);
    art::Lettering chrome;
    chrome.face = pictures::chrome();
    // The face's gradient runs from the measured top of the letters to their baseline, so it
    // follows if the size or baseline changes.
    chrome.face_top = baseline - m.ascent;
    chrome.face_bottom = baseline;
    chrome.bevel = 4;
    chrome.outline = 1.5f;
    chrome.outline_colour = rgb8(10, 0, 30);
    chrome.glow_colour = rgb8(150, 60, 220);
    chrome.glow_radius = 12;
    art::draw_lettering(img, letters, chrome);

    art::Mask sub(pic_w, pic_h);
    art::draw_text(sub, "proudly presents", {art::Face::book, 13, 1.0f, 0.0f, 2.0f}, 160, 156,
                   art::Align::centre);
    art::Lettering soft;
    soft.face = {{0, rgb8(255, 240, 255)}, {1, rgb8(255, 150, 220)}};
    // Set by hand around the baseline of 156, not measured: moving the text means moving both of
    // these.
    soft.face_top = 146;
    soft.face_bottom = 157;
    soft.bevel = 1;
    soft.relief = 0.2f;
    soft.outline = 1;
    soft.outline_colour = rgb8(30, 0, 40);
    soft.shadow_dx = soft.shadow_dy = 2;
    soft.glow_colour = rgb8(120, 40, 140);
    soft.glow_radius = 5;
    art::draw_lettering(img, sub, soft);
    return img;
}

// Dark ridges against the sky, rising from the horizon towards both sides and
// leaving the middle open for the sun.
void ridges(art::Image& img, int horizon, art::Rgb colour, uint32_t seed) {
    for (int x = 0; x < pic_w; ++x) {
        float side = std::abs(static_cast<float>(x) - 160.0f) / 160.0f;
        // The square of the distance from the middle keeps the centre flat: h is 0 at x = 160 and
        // 44 rows at the left edge when the noise is 0.5.
        float h = 44.0f * side * side * (0.6f + 0.8f * art::fractal_noise(x / 40.0f, 0, 4, seed));
        for (int y = 0; y <= horizon; ++y) {
            // The fractional part softens the crest: with horizon 140 and h 10.5, row 130 is half
            // covered and row 131 fully.
            float cover = art::clamp01(static_cast<float>(y) - (horizon - h));
            img.at(x, y) = art::mix(img.at(x, y), colour, cover);
        }
    }
}

art::Image brax_picture() {
    art::Image img(pic_w, pic_h);
    const int horizon = 140;
    art::fill_vertical(img,
                       {{0.0f, rgb8(16, 0, 24)},
                        {0.35f, rgb8(90, 10, 50)},
                        {0.7f, rgb8(210, 60, 40)},
                        {1.0f, rgb8(255, 190, 80)}},
                       0, horizon + 1);
    pictures::starfield(img, 90, 23, 0, 50);
    // The sun, cut by the widening gaps of the old sunset prints.
    const float sx = 160, sy = 118, sr = 58;
    art::Gradient sun{
        {0.0f, rgb8(255, 250, 170)}, {0.5f, rgb8(255, 170, 60)}, {1.0f, rgb8(255, 60, 110)}};
    for (int y = 0; y <= horizon; ++y) {
        // t runs from 0 at the sun's top, row 60, to 1 at its bottom, row 176. Drawing stops at
        // the horizon, where t is about 0.69, so the last colour is never fully reached.
        float t = (static_cast<float>(y) - (sy - sr)) / (2 * sr);
        // Below t = 0.45 a gap starts every 10 rows and `open` is its height, growing downwards:
        // rows 120 and 121 are cut, then 130 to 132. Above that, 10 and 0 leave the disc whole.
        float gap = t > 0.45f ? std::fmod(static_cast<float>(y) - (sy - sr), 10.0f) : 10.0f;
        float open = t > 0.45f ? (t - 0.45f) * 14.0f : 0.0f;
        for (int x = 0; x < pic_w; ++x) {
            float d = std::hypot(x - sx, y - sy);
            float cover = art::clamp01(sr + 0.5f - d) * art::clamp01(gap - open);
            img.at(x, y) = art::mix(img.at(x, y), sun(t), cover);
            // The halo fades outside the disc and, through 1 - cover, also fills the gaps, while
            // the solid bands keep their own colour.
            img.at(x, y) = img.at(x, y) +
                           rgb8(255, 120, 60) *
                               (0.35f * std::exp(-std::max(0.0f, d - sr) / 18.0f) * (1 - cover));
        }
    }
    // Drawn after the sky and sun, since the ridges blend over what is already there and must hide
    // it.
    ridges(img, horizon, rgb8(40, 6, 36), 5);
    // Water: dark, with the sun's reflection broken into glittering streaks.
    art::fill_vertical(img,
                       {{0.0f, rgb8(110, 30, 60)}, {0.4f, rgb8(40, 8, 40)}, {1.0f, rgb8(8, 0, 14)}},
                       horizon + 1, pic_h);
    for (int y = horizon + 1; y < pic_h; ++y) {
        float depth = static_cast<float>(y - horizon);
        float width = 50.0f + depth * 1.2f;
        for (int x = 0; x < pic_w; ++x) {
            // Noise cells are several pixels wide but only 1.6 rows high, which makes the streaks
            // lie flat; they widen towards the viewer.
            float n = art::fractal_noise(x / (6.0f + depth * 0.3f), depth / 1.6f, 3, 77);
            float across = std::exp(-std::pow((x - sx) / width, 2.0f));
            // Noise under 0.55 gives no light. The last factor falls to about 0.26 at the bottom
            // row, depth 59; a horizon above row 119 would make it negative and darken the water.
            float glitter = art::smoothstep(0.55f, 0.8f, n) * across * (1.0f - depth / 80.0f);
            img.at(x, y) = img.at(x, y) + rgb8(255, 170, 80) * glitter;
        }
    }

    art::TextStyle big{art::Face::display, 88, 1.05f, 0.18f, 4.0f};
    art::TextMetrics m = art::measure("BRAX", big);
    const float baseline = 116;
    art::Mask letters(pic_w, pic_h);
    art::draw_text(letters, "BRAX", big, 160, baseline, art::Align::centre);
    art::Lettering gold;
    gold.face = pictures::gold();
    gold.face_top = baseline - m.ascent;
    gold.face_bottom = baseline;
    gold.bevel = 4;
    gold.outline = 1.5f;
    gold.outline_colour = rgb8(40, 8, 0);
    gold.glint = rgb8(255, 255, 220);
    gold.glow_colour = rgb8(160, 50, 10);
    gold.glow_radius = 10;
    art::draw_lettering(img, letters, gold);

    art::Mask sub(pic_w, pic_h);
    art::draw_text(sub, "in co-operation with", {art::Face::book, 13, 1.0f, 0.0f, 2.0f}, 160, 30,
                   art::Align::centre);
    art::Lettering soft;
    soft.face = {{0, rgb8(255, 250, 230)}, {1, rgb8(255, 200, 140)}};
    // These sit 10 rows above and 1 below the baseline of 30, as in the other logo's small text,
    // and must move with it.
    soft.face_top = 20;
    soft.face_bottom = 31;
    soft.bevel = 1;
    soft.relief = 0.2f;
    soft.outline = 1;
    soft.outline_colour = rgb8(30, 0, 20);
    soft.shadow_dx = soft.shadow_dy = 2;
    art::draw_lettering(img, sub, soft);
    return img;
}

std::vector<uint8_t> make_kelpo() {
    art::Image img = kelpo_picture();
    art::VgaPalette p = pictures::own_palette(img);
    // The pixels are indices into p, so the same palette must go to both the reduction and the
    // encoder.
    return pictures::encode(art::quantise(img, p, art::Dither::diffuse, 0.8f), p);
}

std::vector<uint8_t> make_brax() {
    art::Image img = brax_picture();
    art::VgaPalette p = pictures::own_palette(img);
    return pictures::encode(art::quantise(img, p, art::Dither::diffuse, 0.8f), p);
}

KELPO_ASSET("TEXTURE/O-KELP.GIF", make_kelpo);
KELPO_ASSET("TEXTURE/O-BRAX.GIF", make_brax);

}  // namespace
