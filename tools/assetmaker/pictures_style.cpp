// The pieces every picture of the show shares, and their encoding as GIF.
#include "tools/assetmaker/pictures_style.h"

#include <algorithm>
#include <cmath>

#include "tools/gifenc/gif_encode.h"

namespace pictures {

using art::rgb8;

art::Gradient chrome() {
    // The stops at 0.47 and 0.50 sit close together, so near-white drops to dark brown within 3%
    // of the height and reads as a hard horizon.
    return {{0.00f, rgb8(40, 70, 160)},  {0.25f, rgb8(120, 170, 240)}, {0.47f, rgb8(235, 245, 255)},
            {0.50f, rgb8(60, 40, 30)},   {0.62f, rgb8(150, 100, 60)},  {0.85f, rgb8(240, 200, 150)},
            {1.00f, rgb8(255, 250, 235)}};
}

art::Gradient gold() {
    return {{0.00f, rgb8(255, 250, 200)}, {0.30f, rgb8(250, 200, 70)},
            {0.48f, rgb8(170, 100, 20)},  {0.52f, rgb8(90, 40, 10)},
            {0.75f, rgb8(230, 150, 40)},  {1.00f, rgb8(255, 230, 140)}};
}

// Each star hashes its own index with `seed`, so the same arguments repeat the same sky, and a
// larger `count` adds stars without moving the earlier ones.
void starfield(art::Image& img, int count, uint32_t seed, int y0, int y1) {
    for (int i = 0; i < count; ++i) {
        float x = art::hash01(i, 0, seed) * static_cast<float>(img.width);
        float y = static_cast<float>(y0) + art::hash01(i, 1, seed) * static_cast<float>(y1 - y0);
        // Squaring b below keeps the faint stars mostly dim: b = 0.5 gives 0.275, and the ceiling
        // is about 0.6.
        float b = art::hash01(i, 2, seed);
        // Most stars are faint points; one in twenty is a bright one with a halo.
        float bright = b > 0.95f ? 1.0f : 0.15f + 0.5f * b * b;
        float tint = art::hash01(i, 3, seed);
        art::Rgb c = art::mix(art::rgb8(170, 200, 255), art::rgb8(255, 230, 200), tint) * bright;
        art::add_spot(img, x, y, b > 0.95f ? 1.1f : 0.55f, c);
    }
}

void copper_bar(art::Image& img, float centre, float half_height, art::Rgb colour) {
    for (int y = 0; y < img.height; ++y) {
        float d = std::abs(static_cast<float>(y) - centre) / half_height;
        if (d >= 1.0f) continue;
        // k both dims the light and sets its blend, so the bar fades out smoothly: halfway out, d
        // = 0.5 and k = 0.75.
        float k = 1.0f - d * d;
        art::Rgb light = art::mix(colour, art::Rgb{1, 1, 1}, k * k * 0.5f) * k;
        for (int x = 0; x < img.width; ++x) img.at(x, y) = art::mix(img.at(x, y), light, k);
    }
}

float grid_distance(float t, float period) {
    float m = std::fmod(t, period);
    // fmod keeps the sign of t: for t = -3 and period 32, m goes from -3 to 29, and the result is
    // 3.
    if (m < 0) m += period;
    return std::min(m, period - m);
}

art::VgaPalette own_palette(const art::Image& img) {
    art::VgaPalette base;
    return art::median_cut({&img}, base, 1);
}

std::vector<uint8_t> encode(const art::Indexed& img, const art::VgaPalette& p) {
    std::vector<uint8_t> table = art::colour_table(p);
    // With 256 colours gif_encode copies 768 bytes from the table, so it must hold all 256 RGB
    // entries.
    return gif_encode(img.width, img.height, img.px.data(), table.data(), 256);
}

}  // namespace pictures
