// The long credits picture, scrolled up one row per step under the show's
// last notes: the screen shows rows d..d+199 for d = 0..1100 of 1300. It
// opens and closes in the dark, and its background is a slow vertical
// gradient: noise or dithering would crawl as it moves. The lettering has
// room around it and strong edges, to stay readable as it passes.
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetmaker/asset.h"
#include "tools/assetmaker/pictures_style.h"

namespace {

using art::rgb8;

constexpr int pic_w = 320, pic_h = 1300;

enum class Kind { logo, heading, entry, note, pair, role, rule, gap };

struct Line {
    Kind kind;
    const char* text;
};

// From the top: a screen of darkness, then the credits, and the group's name
// coming to rest in the middle of the last screen (rows 1100..1299).
const Line lines[] = {
    {Kind::gap, "195"},
    {Kind::logo, "KELPO"},
    {Kind::note, "thank you for watching"},
    {Kind::note, "our first production"},
    {Kind::rule, ""},
    {Kind::role, "code"},
    {Kind::entry, "KELPO"},
    {Kind::role, "graphics"},
    {Kind::entry, "KELPO"},
    {Kind::role, "music"},
    {Kind::entry, "KELPO"},
    {Kind::rule, ""},
    {Kind::heading, "GREETINGS"},
    {Kind::pair, "BRAX|COBALT LYNX"},
    {Kind::pair, "VELVET BYTE|QUARTZ FOX"},
    {Kind::pair, "OMNIVECTOR|TIDEWATER"},
    {Kind::pair, "SILVERFERN|MAGNETIC OWL"},
    {Kind::rule, ""},
    {Kind::heading, "BUILT ON"},
    {Kind::entry, "SDL2"},
    {Kind::note, "window, input and sound output"},
    {Kind::entry, "libxmp"},
    {Kind::note, "module playback"},
    {Kind::entry, "FreeType"},
    {Kind::note, "the lettering of these pictures"},
    {Kind::entry, "DejaVu and URW fonts"},
    {Kind::note, "the faces of the letters"},
    {Kind::entry, "ffmpeg"},
    {Kind::note, "recording the show"},
};

struct Look {
    art::TextStyle style;
    float space_before, space_after;  // rows above the ink and below the baseline
    art::Gradient face;
    float bevel, outline;
    art::Rgb glow;
};

const Look& look(Kind k) {
    static const Look looks[] = {
        {{art::Face::display, 64, 1.0f, 0.0f, 3.0f},
         10,
         22,
         pictures::chrome(),
         3.5f,
         1.5f,
         rgb8(70, 40, 160)},
        {{art::Face::display, 30, 1.0f, 0.0f, 4.0f},
         30,
         14,
         pictures::gold(),
         2.5f,
         1.5f,
         rgb8(120, 50, 0)},
        {{art::Face::bold, 19, 1.0f, 0.0f, 2.0f},
         10,
         6,
         {{0, rgb8(255, 255, 255)}, {0.6f, rgb8(170, 230, 255)}, {1, rgb8(90, 170, 255)}},
         1.5f,
         1.0f,
         rgb8(10, 40, 100)},
        {{art::Face::book, 12, 1.0f, 0.0f, 1.0f},
         6,
         8,
         {{0, rgb8(230, 220, 255)}, {1, rgb8(180, 160, 230)}},
         1.0f,
         1.0f,
         rgb8(0, 0, 0)},
        {{art::Face::bold, 14, 1.0f, 0.0f, 1.0f},
         10,
         6,
         {{0, rgb8(255, 255, 255)}, {0.6f, rgb8(170, 230, 255)}, {1, rgb8(90, 170, 255)}},
         1.2f,
         1.0f,
         rgb8(10, 40, 100)},
        {{art::Face::book, 12, 1.0f, 0.0f, 1.0f},
         16,
         2,
         {{0, rgb8(255, 220, 170)}, {1, rgb8(230, 160, 90)}},
         1.0f,
         1.0f,
         rgb8(0, 0, 0)},
    };
    return looks[static_cast<int>(k)];
}

art::Image background() {
    art::Image img(pic_w, pic_h);
    art::fill_vertical(img,
                       {{0.00f, rgb8(0, 0, 0)},
                        {0.12f, rgb8(0, 0, 0)},
                        {0.25f, rgb8(6, 4, 30)},
                        {0.45f, rgb8(20, 6, 44)},
                        {0.65f, rgb8(6, 14, 44)},
                        {0.82f, rgb8(4, 4, 24)},
                        {0.90f, rgb8(0, 0, 0)},
                        {1.00f, rgb8(0, 0, 0)}},
                       0, pic_h);
    return img;
}

// A thin copper line between sections.
void rule(art::Image& img, int y) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int x = 40; x < 280; ++x) {
            float across = 1.0f - std::abs(x - 160.0f) / 120.0f;
            float k = (1.0f - std::abs(dy) / 3.0f) * std::sqrt(across);
            img.at(x, y + dy) = art::mix(img.at(x, y + dy), rgb8(255, 150, 60), k);
        }
}

// Draws one line of lettering on a strip of the picture around its baseline,
// which keeps the filters' work to the rows that matter.
void letter_line(art::Image& img, const Look& lk, const std::string& text, float x,
                 float baseline) {
    art::TextMetrics m = art::measure(text, lk.style);
    const int margin = 20;
    int top = static_cast<int>(baseline - m.ascent) - margin;
    int h = static_cast<int>(m.ascent + m.descent) + 2 * margin;
    art::Image strip = art::crop(img, 0, top, pic_w, h);
    art::Mask ink(pic_w, h);
    art::draw_text(ink, text, lk.style, x, baseline - static_cast<float>(top), art::Align::centre);
    art::Lettering l;
    l.face = lk.face;
    l.face_top = static_cast<float>(margin);
    l.face_bottom = baseline - static_cast<float>(top);
    l.bevel = lk.bevel;
    l.outline = lk.outline;
    l.shadow_dx = l.shadow_dy = 2;
    l.glow_colour = lk.glow;
    l.glow_radius = 6;
    art::draw_lettering(strip, ink, l);
    art::blit(img, strip, 0, top);
}

art::Image credits_picture() {
    art::Image img = background();
    float y = 0;
    for (const Line& line : lines) {
        switch (line.kind) {
            case Kind::gap:
                y += std::stof(line.text);
                break;
            case Kind::rule:
                // Tight enough that the last note has scrolled off the top
                // before the scroll stops: the last screen holds the sign-off
                // alone.
                y += 14;
                rule(img, static_cast<int>(y));
                y += 8;
                break;
            default: {
                // A pair is two names side by side, centred in the two halves.
                const Look& lk = look(line.kind);
                std::string text = line.text;
                size_t bar = text.find('|');
                float ascent = art::measure(text, lk.style).ascent;
                y += lk.space_before + ascent;
                if (bar == std::string::npos) {
                    letter_line(img, lk, text, 160, y);
                } else {
                    letter_line(img, lk, text.substr(0, bar), 86, y);
                    letter_line(img, lk, text.substr(bar + 1), 234, y);
                }
                y += lk.space_after;
            }
        }
    }
    // The sign-off: the group's name, resting in the middle of the last screen.
    letter_line(img, look(Kind::logo), "KELPO", 160, 1222);
    return img;
}

std::vector<uint8_t> make_credits() {
    art::Image img = credits_picture();
    art::VgaPalette p = pictures::own_palette(img);
    return pictures::encode(art::quantise(img, p), p);
}

KELPO_ASSET("TEXTURE/CREDITS.GIF", make_credits);

}  // namespace
