// The three credit pictures: one role each (code, graphics, music), credited
// to the group. They wave while they fade, by about -5..+6 pixels per column,
// and the wave leaves column 0 and the rows it uncovers in colour 0: so the
// lettering is big and bold, the backgrounds fade to black at the top and
// bottom, and everything that matters keeps clear of the edges. Horizontal
// copper bars show the wave off as it bends them.
#include <cmath>
#include <span>
#include <string>

#include "tools/assetmaker/asset.h"
#include "tools/assetmaker/pictures_style.h"

namespace {

using art::rgb8;

constexpr int pic_w = 320, pic_h = 200;

struct Card {
    const char* role;
    art::Rgb mid;                          // background's centre band; black at the edges
    art::Rgb bar;                          // copper bars
    art::Rgb glow;                         // behind the lettering
    art::Gradient role_face;               // the role's letters
    art::Gradient name_face;               // the group's name
    std::span<const char* const> listing;  // dim lines of the craft behind it all, in two columns
    art::Rgb listing_colour;
};

constexpr const char* code_lines[] = {
    "mov  ax,0013h",  "int  10h",    "mov  dx,03c8h", "xor  al,al",     "out  dx,al",
    "inc  dx",        "mov  cx,768", "rep  outsb",    "@@frame:",       "mov  dx,03dah",
    "in   al,dx",     "test al,8",   "jz   @@frame",  "mov  esi,[buf]", "mov  edi,0a0000h",
    "mov  ecx,16000", "rep  movsd",  "in   al,60h",   "dec  al",        "jnz  @@frame",
};

constexpr const char* pixel_lines[] = {
    "ramp 00-1f sky", "ramp 20-3f chrome", "ramp 40-5f fire", "ramp 60-7f steel", "brush 3x3 soft",
    "cycle 80-8f",    "stencil on",        "canvas 320x200",  "fill gradient",    "smear 12",
    "shade +1",       "ramp a0-bf gold",   "antialias 2",     "palette 256",      "blend 50%",
    "tint 2f",        "ramp c0-df grass",  "cycle e0-ef",     "save logo.pic",    "ok",
};

constexpr const char* music_lines[] = {
    "C-4 01 40 ...  E-4 02 .. ...", "... .. .. ...  ... .. .. ...", "G-4 01 32 ...  --- .. .. ...",
    "... .. .. D02  C-5 03 40 ...", "C-4 01 40 ...  E-4 02 .. J37", "... .. .. ...  ... .. .. ...",
    "A#3 01 40 ...  G-4 02 .. ...", "... .. 20 ...  ... .. .. ...", "F-3 04 40 ...  C-5 03 38 ...",
    "... .. .. ...  ... .. .. H44", "G-3 04 40 ...  D-5 03 .. ...", "... .. .. ...  ... .. .. ...",
    "C-4 01 40 A04  E-4 02 .. ...", "... .. .. ...  ... .. .. ...", "D#4 01 30 ...  G-4 02 .. ...",
    "... .. .. ...  B-4 03 40 ...", "C-4 01 40 ...  C-5 03 .. ...", "... .. .. C00  ... .. .. ...",
    "G-3 04 40 ...  --- .. .. ...", "... .. .. B00  ... .. .. ...",
};

const Card cards[] = {
    {"CODE",
     rgb8(8, 20, 60),
     rgb8(40, 140, 255),
     rgb8(20, 90, 200),
     pictures::chrome(),
     {{0, rgb8(220, 255, 255)}, {0.5f, rgb8(80, 210, 255)}, {1, rgb8(20, 90, 200)}},
     code_lines,
     rgb8(20, 60, 120)},
    {"GRAPHICS",
     rgb8(40, 8, 56),
     rgb8(230, 60, 220),
     rgb8(150, 30, 170),
     {{0, rgb8(255, 255, 210)},
      {0.3f, rgb8(255, 200, 60)},
      {0.49f, rgb8(250, 90, 30)},
      {0.51f, rgb8(150, 20, 90)},
      {0.8f, rgb8(240, 80, 200)},
      {1, rgb8(255, 200, 255)}},
     {{0, rgb8(255, 230, 255)}, {0.5f, rgb8(255, 120, 230)}, {1, rgb8(150, 30, 170)}},
     pixel_lines,
     rgb8(90, 30, 100)},
    {"MUSIC",
     rgb8(56, 14, 4),
     rgb8(255, 120, 20),
     rgb8(200, 70, 0),
     pictures::gold(),
     {{0, rgb8(255, 250, 220)}, {0.5f, rgb8(255, 170, 60)}, {1, rgb8(200, 70, 0)}},
     music_lines,
     rgb8(110, 40, 10)},
};

void background(art::Image& img, const Card& c) {
    const art::Rgb black{};
    art::fill_vertical(
        img, {{0.0f, black}, {0.2f, black}, {0.5f, c.mid}, {0.8f, black}, {1.0f, black}}, 0, pic_h);
    art::Mask listing(pic_w, pic_h);
    art::TextStyle mono{art::Face::mono, 9, 1.0f, 0.0f, 0.0f};
    const size_t rows = c.listing.size() / 2;
    for (size_t i = 0; i < c.listing.size(); ++i) {
        size_t column = i / rows, row = i % rows;
        art::draw_text(listing, c.listing[i], mono, 16.0f + static_cast<float>(column) * 156.0f,
                       22.0f + static_cast<float>(row) * 17.0f);
    }
    // The listing shows most in the centre band and dies out towards the edges.
    for (int y = 0; y < pic_h; ++y) {
        float k = 1.0f - std::abs(y - 100.0f) / 100.0f;
        for (int x = 0; x < pic_w; ++x) listing.at(x, y) *= k * 0.75f;
    }
    art::paint(img, listing, c.listing_colour);
    pictures::copper_bar(img, 38, 5, c.bar);
    pictures::copper_bar(img, 164, 5, c.bar);
}

art::Image card_picture(const Card& c) {
    art::Image img(pic_w, pic_h);
    background(img, c);

    art::TextStyle role{art::Face::display, 60, 1.0f, 0.0f, 3.0f};
    float width = art::measure(c.role, role).width;
    if (width > 280.0f) role.stretch = 280.0f / width;  // long roles are narrowed, not shrunk
    art::TextMetrics rm = art::measure(c.role, role);
    const float role_base = 104;
    art::Mask letters(pic_w, pic_h);
    art::draw_text(letters, c.role, role, 160, role_base, art::Align::centre);
    art::Lettering big;
    big.face = c.role_face;
    big.face_top = role_base - rm.ascent;
    big.face_bottom = role_base;
    big.bevel = 3.5f;
    big.outline = 2;
    big.glow_colour = c.glow;
    big.glow_radius = 10;
    art::draw_lettering(img, letters, big);

    art::Mask by(pic_w, pic_h);
    art::draw_text(by, "by", {art::Face::bold, 14, 1.0f, 0.0f, 1.0f}, 160, 124, art::Align::centre);
    art::Lettering small;
    small.face = {{0, rgb8(255, 255, 255)}, {1, rgb8(200, 200, 220)}};
    small.bevel = 1;
    small.relief = 0.3f;
    small.outline = 1;
    small.shadow_dx = small.shadow_dy = 2;
    art::draw_lettering(img, by, small);

    art::TextStyle name{art::Face::bold, 34, 1.1f, 0.0f, 4.0f};
    art::TextMetrics nm = art::measure("KELPO", name);
    const float name_base = 156;
    art::Mask group(pic_w, pic_h);
    art::draw_text(group, "KELPO", name, 160, name_base, art::Align::centre);
    art::Lettering named;
    named.face = c.name_face;
    named.face_top = name_base - nm.ascent;
    named.face_bottom = name_base;
    named.bevel = 2.5f;
    named.outline = 1.5f;
    named.glow_colour = c.glow * 0.7f;
    named.glow_radius = 7;
    art::draw_lettering(img, group, named);
    return img;
}

std::vector<uint8_t> make_card(const Card& c) {
    art::Image img = card_picture(c);
    art::VgaPalette p = pictures::own_palette(img);
    return pictures::encode(art::quantise(img, p, art::Dither::diffuse, 0.7f), p);
}

std::vector<uint8_t> make_code() { return make_card(cards[0]); }
std::vector<uint8_t> make_graphics() { return make_card(cards[1]); }
std::vector<uint8_t> make_music() { return make_card(cards[2]); }

KELPO_ASSET("TEXTURE/O-CRD1.GIF", make_code);
KELPO_ASSET("TEXTURE/O-CRD2.GIF", make_graphics);
KELPO_ASSET("TEXTURE/O-CRD3.GIF", make_music);

}  // namespace
