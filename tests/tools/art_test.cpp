// The drawing kit's guarantees that the pictures rely on: exact palettes for
// few colours, reserved entries never chosen, 6-bit colour tables, tiling
// noise, true distances, and lettering that lands where it was measured.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "tools/art/art.h"

namespace {

// A picture of exactly `n` distinct 6-bit colours in bands.
art::Image bands(int n) {
    art::Image img(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The pixel index (0 to 4095) times n over 4096 gives bands of nearly equal size in
            // scan order. For n = 40, pixels 0 to 102 get k = 0 and pixel 103 starts k = 1, as 103
            // * 40 = 4120.
            int k = (y * 64 + x) * n / 4096;
            img.at(x, y) =
                art::to_rgb({static_cast<uint8_t>(k % 64), static_cast<uint8_t>((k * 7) % 64),
                             static_cast<uint8_t>((k * 13 + 5) % 64)});
        }
    return img;
}

TEST(Quantise, FewColoursComeOutExact) {
    for (int n : {1, 2, 17, 255}) {
        art::Image img = bands(n);
        art::VgaPalette p = art::median_cut({&img}, {}, 1);
        // When the palette holds each colour of the picture, diffusion has no error to pass on, so
        // even with dithering the picture must come out unchanged.
        art::Indexed out = art::quantise(img, p, art::Dither::diffuse, 1.0f);
        // The colours are compared through the palette and not by index, so median_cut may place
        // them in any order.
        for (size_t i = 0; i < img.px.size(); ++i)
            ASSERT_EQ(art::to_colour6(img.px[i]), p.entry[out.px[i]])
                << n << " colours, pixel " << i;
    }
}

TEST(Quantise, ReservedEntryIsNeverChosen) {
    // Pixel 0 has k = 0, the colour (0, 0, 5), and shares it with the rest of the first band. Once
    // entry 135 is overwritten with it, a search that ignored the reserved flag would find a
    // perfect match there.
    art::Image img = bands(40);
    art::VgaPalette p = art::median_cut({&img}, {}, 1);
    // Make entry 135 the exact colour of some pixels, then reserve it.
    p.entry[135] = art::to_colour6(img.px[0]);
    p.reserved[135] = true;
    // Each dither mode gets its own run, since one of them could skip the reserved flag while the
    // others keep to it.
    for (art::Dither d : {art::Dither::none, art::Dither::ordered, art::Dither::diffuse}) {
        art::Indexed out = art::quantise(img, p, d, 2.0f);
        for (uint8_t v : out.px) ASSERT_NE(v, 135);
    }
}

TEST(Quantise, MedianCutKeepsFixedAndReservedEntries) {
    art::Image img = bands(255);
    art::VgaPalette base;
    // Entry 0 has no reserved flag and entry 135 has one, so the two checks at the end cover both
    // kinds of entry that must survive the cut.
    base.entry[0] = {1, 2, 3};
    base.entry[135] = {60, 0, 60};
    base.reserved[135] = true;
    art::VgaPalette p = art::median_cut({&img}, base, 1);
    EXPECT_EQ(p.entry[0], (art::Colour6{1, 2, 3}));
    EXPECT_EQ(p.entry[135], (art::Colour6{60, 0, 60}));
}

TEST(Palette, ColourTableCarriesSixBitValuesTimesFour) {
    art::VgaPalette p;
    art::ramp(p, 0, 256, {{0.0f, {0, 0, 0}}, {1.0f, {1, 0.5f, 0.25f}}});
    std::vector<uint8_t> table = art::colour_table(p);
    // Three bytes for each of 256 entries. Below, red is read at offset 0 and blue at offset 2,
    // which pins the byte order.
    ASSERT_EQ(table.size(), 768u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(table[static_cast<size_t>(i) * 3] >> 2, p.entry[static_cast<size_t>(i)].r);
        EXPECT_EQ(table[static_cast<size_t>(i) * 3 + 2] >> 2, p.entry[static_cast<size_t>(i)].b);
    }
    // A 6-bit value times four leaves the low two bits clear: 63 is stored as 252, never as 255.
    for (uint8_t v : table) EXPECT_EQ(v % 4, 0);
    // The end of the ramp is scaled by 63 and rounded to nearest: 0.5 gives 31.5, so 32, and 0.25
    // gives 15.75, so 16.
    EXPECT_EQ(p.entry[255], (art::Colour6{63, 32, 16}));
}

TEST(Noise, PeriodicNoiseTiles) {
    for (float x : {0.0f, 0.3f, 5.7f})
        for (float y : {0.0f, 2.2f}) {
            // The last two arguments are the periods in x and y, so a shift by exactly (8, 4) must
            // land on the same value.
            EXPECT_NEAR(art::value_noise(x, y, 1, 8, 4), art::value_noise(x + 8, y + 4, 1, 8, 4),
                        1e-5);
            // The shift in y is negative here, so coordinates below zero have to wrap as well.
            EXPECT_NEAR(art::fractal_noise(x, y, 4, 2, 8, 8),
                        art::fractal_noise(x + 8, y - 8, 4, 2, 8, 8), 1e-5);
        }
    // Without a period the lattice does not repeat.
    EXPECT_GT(std::abs(art::value_noise(0.5f, 0.5f, 1) - art::value_noise(8.5f, 0.5f, 1)), 1e-3);
}

TEST(Distance, MatchesBruteForce) {
    art::Mask m =
        art::shape_mask(40, 30, art::unite(art::circle(12, 14, 8), art::box(20, 4, 36, 12)));
    art::Mask in = art::distance_inside(m), out = art::distance_outside(m);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // A pixel counts as inside from half coverage up. Distances run from pixel to nearest
            // pixel of the other side, so one right at the edge has 1, not 0, and one that touches
            // the other side only at a corner has about 1.414.
            bool inside = m.at(x, y) >= 0.5f;
            float best = 1e9f;
            for (int v = 0; v < 30; ++v)
                for (int u = 0; u < 40; ++u)
                    if ((m.at(u, v) >= 0.5f) != inside)
                        best = std::min(best, std::hypot(float(u - x), float(v - y)));
            ASSERT_NEAR(inside ? in.at(x, y) : out.at(x, y), best, 1e-3f) << x << "," << y;
            // At each pixel just one of the two fields is above zero; the field of the other side
            // must be exactly 0, without tolerance.
            ASSERT_EQ(inside ? out.at(x, y) : in.at(x, y), 0.0f);
        }
}

// With no inside pixel there is nothing to measure to, and the search for a nearest one finds no
// end. The result must still be finite, and growing an empty mask must not make ink out of it.
TEST(Distance, EmptyCanvasStaysFinite) {
    art::Mask empty(16, 16);
    art::Mask d = art::distance_outside(empty);
    for (float v : d.v) EXPECT_TRUE(std::isfinite(v));
    art::Mask grown = art::grow(empty, 3);
    for (float v : grown.v) EXPECT_EQ(v, 0.0f);
}

TEST(Font, TextLandsWhereMeasured) {
    art::TextStyle style{art::Face::display, 40, 1.0f, 0.0f, 2.0f};
    art::TextMetrics m = art::measure("KELPO", style);
    ASSERT_GT(m.width, 60.0f);
    ASSERT_GT(m.ascent, 20.0f);
    art::Mask mask(200, 80);
    art::draw_text(mask, "KELPO", style, 100, 60, art::Align::centre);
    // The box of inked pixels starts inside out, so x1 is still -1 if nothing was drawn. That is
    // checked before the box is compared with the measurements.
    int x0 = 200, x1 = -1, y0 = 80, y1 = -1;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x)
            if (mask.at(x, y) > 0.5f)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y),
                y1 = std::max(y1, y);
    ASSERT_GE(x1, 0) << "no ink";
    EXPECT_NEAR((x0 + x1) / 2.0f, 100.0f, 4.0f);
    EXPECT_NEAR(static_cast<float>(x1 - x0), m.width, 8.0f);
    // y grows downwards, so the top of the letters lies at the baseline, 60, less the ascent.
    EXPECT_NEAR(static_cast<float>(y0), 60.0f - m.ascent, 2.0f);
    EXPECT_LE(y1, 60);  // capitals sit on the baseline
    // Stretching widens the line by the factor.
    style.stretch = 1.5f;
    // The 8 is the style's spacing of 2 in the four gaps between five letters, which stretching
    // leaves alone. A width of 100 would become 92 * 1.5 + 8 = 146.
    EXPECT_NEAR(art::measure("KELPO", style).width, (m.width - 8.0f) * 1.5f + 8.0f, 4.0f);
}

TEST(Font, EveryFaceRendersAndDiffers) {
    // The set merges equal pictures, so six entries at the end mean that no two faces drew the
    // same pixels. A face that fell back to another would leave fewer.
    std::set<std::vector<float>> seen;
    for (art::Face f : {art::Face::display, art::Face::bold, art::Face::condensed, art::Face::serif,
                        art::Face::book, art::Face::mono}) {
        art::Mask m(120, 40);
        art::draw_text(m, "Greetings", {f, 20, 1.0f, 0.0f, 0.0f}, 2, 28);
        float ink = 0;
        for (float v : m.v) ink += v;
        // A blank picture would also count as different from the others, so each face must show
        // some ink.
        EXPECT_GT(ink, 50.0f);
        seen.insert(m.v);
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(Lettering, StaysInsideItsGlowAndShadow) {
    art::Image img(160, 80, {0.2f, 0.2f, 0.2f});
    art::Mask text(160, 80);
    art::draw_text(text, "BRAX", {art::Face::display, 40, 1.0f, 0.0f, 0.0f}, 80, 58,
                   art::Align::centre);
    art::Lettering style;
    // Both ends of the gradient are the same red, and glint and relief are off, so the expected
    // colour does not depend on where in a letter a pixel lies.
    style.face = {{0.0f, {1, 0, 0}}, {1.0f, {1, 0, 0}}};
    style.glint = {0, 0, 0};
    style.relief = 0;
    art::draw_lettering(img, text, style);
    // Fully covered pixels take the face colour; the far corner keeps the background.
    int full = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x)
            if (text.at(x, y) == 1.0f) {
                ++full;
                EXPECT_FLOAT_EQ(img.at(x, y).r, 1.0f);
                EXPECT_FLOAT_EQ(img.at(x, y).g, 0.0f);
            }
    // Without this the loop could pass by finding no fully covered pixel to check.
    EXPECT_GT(full, 100);
    EXPECT_FLOAT_EQ(img.at(0, 0).r, 0.2f);
}

TEST(Png, WritesAFileOrSaysItCannot) {
    art::Indexed img{4, 3, std::vector<uint8_t>(12, 7)};
    art::VgaPalette p;
    p.entry[7] = {63, 0, 0};
    std::filesystem::path file = std::filesystem::temp_directory_path() / "kelpo_art_test.png";
    ASSERT_TRUE(art::png_write(file.string(), img, p));
    std::ifstream in(file, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // The PNG signature has one non-text byte before the letters, hence the offset of 1. After a
    // failed read the buffer is still zero and the comparison fails.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::filesystem::remove(file);
    EXPECT_FALSE(art::png_write("/nonexistent-dir/x.png", img, p));
}

}  // namespace
