// The flash picture: a white-hot burst with the group's name standing dark
// against it, shown for a moment at the climax of the truck scene and once
// after it. It appears at once with its own palette, so it is all bright
// colours: nothing of it needs to survive a fade.
#include <cmath>

#include "tools/assetmaker/asset.h"
#include "tools/assetmaker/pictures_style.h"

namespace {

using art::rgb8;

constexpr int pic_w = 320, pic_h = 200;
constexpr float cx = 160, cy = 100;
constexpr float turn = 6.2831853f;

art::Image burst() {
    art::Image img(pic_w, pic_h);
    art::Gradient heat{{0.00f, rgb8(255, 255, 255)}, {0.12f, rgb8(255, 250, 200)},
                       {0.30f, rgb8(255, 210, 60)},  {0.55f, rgb8(250, 110, 20)},
                       {0.80f, rgb8(170, 30, 20)},   {1.10f, rgb8(50, 4, 30)},
                       {1.40f, rgb8(10, 0, 16)}};
    for (int y = 0; y < pic_h; ++y)
        for (int x = 0; x < pic_w; ++x) {
            float dx = x - cx, dy = (y - cy) * 1.2f;  // the screen's pixels are tall
            float r = std::hypot(dx, dy) / 170.0f;
            float angle = std::atan2(dy, dx) / turn + 0.5f;
            // Rays: noise around the circle (periodic, so no seam at the back),
            // pushing the heat outwards where they are strong.
            float rays = art::fractal_noise(angle * 48.0f, 0.0f, 3, 9, 48, 0);
            float fine = art::value_noise(angle * 160.0f, r * 3.0f, 4, 160, 0);
            float reach = r * (1.25f - 0.55f * rays - 0.15f * fine);
            art::Rgb c = heat(reach);
            // The shock front: a ragged ring of fire.
            float front = 0.68f + 0.05f * art::fractal_noise(angle * 24.0f, 1.0f, 3, 17, 24, 0);
            c = c + rgb8(255, 160, 60) * (0.6f * std::exp(-std::pow((r - front) / 0.025f, 2.0f)));
            img.at(x, y) = c;
        }
    // Sparks flung out of the blast, each a short streak pointing away.
    for (int i = 0; i < 140; ++i) {
        float a = art::hash01(i, 0, 31) * turn;
        float r = 40.0f + art::hash01(i, 1, 31) * 150.0f;
        float len = 2.0f + art::hash01(i, 2, 31) * 6.0f;
        for (int s = 0; s < 8; ++s) {
            float rr = r + len * static_cast<float>(s) / 8.0f;
            art::add_spot(img, cx + std::cos(a) * rr, cy + std::sin(a) * rr / 1.2f, 0.7f,
                          rgb8(255, 220, 140) * (0.25f * (1.0f - static_cast<float>(s) / 8.0f)));
        }
    }
    return img;
}

art::Image flash_picture() {
    art::Image img = burst();
    art::TextStyle big{art::Face::display, 84, 1.1f, 0.0f, 3.0f};
    art::TextMetrics m = art::measure("KELPO", big);
    const float baseline = 100 + m.ascent * 0.5f;
    art::Mask letters(pic_w, pic_h);
    art::draw_text(letters, "KELPO", big, cx, baseline, art::Align::centre);
    art::Lettering scorched;
    scorched.face = {{0.0f, rgb8(90, 20, 10)},
                     {0.45f, rgb8(30, 4, 4)},
                     {0.55f, rgb8(10, 0, 0)},
                     {1.0f, rgb8(60, 12, 6)}};
    scorched.face_top = baseline - m.ascent;
    scorched.face_bottom = baseline;
    scorched.bevel = 4;
    scorched.relief = 1.0f;
    scorched.light_x = 0.0f;  // lit from the blast behind, so from all round
    scorched.light_y = -0.3f;
    scorched.glint = rgb8(255, 200, 80);
    scorched.glint_power = 10;
    scorched.outline = 2;
    scorched.outline_colour = rgb8(255, 250, 220);
    scorched.shadow_strength = 0;
    scorched.glow_colour = rgb8(255, 240, 180);
    scorched.glow_radius = 8;
    art::draw_lettering(img, letters, scorched);
    return img;
}

std::vector<uint8_t> make_flash() {
    art::Image img = flash_picture();
    art::VgaPalette p = pictures::own_palette(img);
    return pictures::encode(art::quantise(img, p, art::Dither::diffuse, 0.8f), p);
}

KELPO_ASSET("TEXTURE/A.GIF", make_flash);

}  // namespace
