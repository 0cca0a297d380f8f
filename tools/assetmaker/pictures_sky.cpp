// T-BK, the 3D part's background: a summer sky with drifting clouds and a
// low sun, two ranges of hills fading into the haze, a small town on the far
// range, and fields below the horizon (the cameras see the horizon between
// rows 80 and 110; the scene's ground covers the fields near the truck).
#include <cmath>

#include "tools/assetmaker/pictures_scene.h"

namespace pictures {

namespace {

using art::rgb8;

constexpr int pic_w = 320, pic_h = 200;
constexpr int horizon = 100;

void sky(art::Image& img) {
    art::fill_vertical(img,
                       {{0.0f, rgb8(26, 52, 138)},
                        {0.45f, rgb8(70, 122, 204)},
                        {0.85f, rgb8(160, 194, 232)},
                        {1.0f, rgb8(214, 224, 236)}},
                       0, horizon + 1);
    // The sun, high on the left, and its glare.
    const float sx = 58, sy = 26;
    for (int y = 0; y <= horizon; ++y)
        for (int x = 0; x < pic_w; ++x) {
            float d = std::hypot(x - sx, (y - sy) * 1.2f);
            float glare = 0.55f * std::exp(-d / 40.0f) + art::clamp01(9.5f - d);
            img.at(x, y) = img.at(x, y) + rgb8(255, 240, 200) * glare;
        }
    // Clouds: flat-bottomed banks of noise, bright on top and greyer below,
    // thinner towards the horizon.
    for (int y = 0; y < horizon - 6; ++y)
        for (int x = 0; x < pic_w; ++x) {
            float n = art::fractal_noise(x / 70.0f, y / 16.0f, 5, 41);
            float fade = 1.0f - static_cast<float>(y) / horizon;
            float cover = art::smoothstep(0.52f, 0.72f, n) * fade;
            float shade =
                art::smoothstep(0.5f, 0.8f, art::fractal_noise(x / 70.0f, (y - 3) / 16.0f, 5, 41));
            art::Rgb c = art::mix(rgb8(170, 180, 200), rgb8(250, 250, 252), 1.0f - shade * 0.6f);
            img.at(x, y) = art::mix(img.at(x, y), c, cover * 0.9f);
        }
}

// A range of hills whose ridge lies `height` pixels above the horizon on
// average, filled with `colour` down to the horizon; `trees` roughens the
// ridge at a small scale, as woods on a near range do.
void hills(art::Image& img, float height, float rough, float trees, art::Rgb colour,
           uint32_t seed) {
    for (int x = 0; x < pic_w; ++x) {
        float ridge = horizon - height -
                      rough * (art::fractal_noise(x / 45.0f, 0.5f, 4, seed) - 0.5f) * 2.0f -
                      trees * art::fractal_noise(x / 3.0f, 0.5f, 2, seed + 1);
        for (int y = 0; y <= horizon + 4; ++y) {
            float cover = art::clamp01(static_cast<float>(y) + 0.5f - ridge);
            // A touch of haze towards the foot of the range.
            art::Rgb c =
                art::mix(colour, rgb8(190, 205, 225), 0.25f * art::clamp01((y - ridge) / 20.0f));
            img.at(x, y) = art::mix(img.at(x, y), c, cover);
        }
    }
}

// A town on the far hills: blocks of houses and towers in the haze.
void town(art::Image& img) {
    for (int i = 0; i < 26; ++i) {
        float x0 = 206.0f + static_cast<float>(i) * 3.6f + art::hash01(i, 0, 61) * 2.0f;
        float w = 3.0f + art::hash01(i, 1, 61) * 4.0f;
        float h = 4.0f + art::hash01(i, 2, 61) * art::hash01(i, 3, 61) * 16.0f;
        float base = horizon - 9.0f;
        art::Mask block = art::shape_mask(pic_w, pic_h, art::box(x0, base - h, x0 + w, base + 4));
        art::paint(img, block,
                   art::mix(rgb8(120, 134, 164), rgb8(150, 162, 188), art::hash01(i, 4, 61)));
    }
}

void fields(art::Image& img) {
    art::fill_vertical(
        img, {{0.0f, rgb8(128, 160, 96)}, {0.25f, rgb8(92, 140, 56)}, {1.0f, rgb8(44, 96, 28)}},
        horizon + 1, pic_h);
    // Strips of field in perspective, alternating in shade and crop.
    for (int y = horizon + 1; y < pic_h; ++y) {
        float depth = 400.0f / static_cast<float>(y - horizon);
        for (int x = 0; x < pic_w; ++x) {
            float across = (static_cast<float>(x) - 160.0f) * depth / 400.0f;
            float strip = std::floor(depth / 6.0f + across * 0.15f);
            float k = art::hash01(static_cast<int>(strip), 0, 71);
            art::Rgb tint = k < 0.3f   ? rgb8(150, 140, 60)
                            : k < 0.6f ? rgb8(60, 110, 40)
                                       : rgb8(80, 130, 50);
            float haze = art::clamp01(1.0f - static_cast<float>(y - horizon) / 60.0f);
            img.at(x, y) = art::mix(img.at(x, y), tint, 0.35f * (1.0f - haze * 0.7f));
        }
    }
}

}  // namespace

art::Image sky_picture() {
    art::Image img(pic_w, pic_h);
    sky(img);
    hills(img, 15, 12, 0, rgb8(132, 150, 186), 5);
    town(img);
    hills(img, 5, 5, 3, rgb8(64, 104, 78), 9);
    fields(img);
    return img;
}

}  // namespace pictures
