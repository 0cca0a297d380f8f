// tools/art/font.h: lettering from real outline fonts through FreeType.
//
// The faces come from Debian font packages (fonts-urw-base35 for the display
// face, fonts-dejavu-extra for the condensed one, fonts-dejavu-core for the
// rest). A missing font is a broken build
// machine, not a picture problem: the maker stops with a message naming the
// package.
#pragma once
#include <string>

#include "tools/art/image.h"

namespace art {

enum class Face {
    display,    // geometric bold sans, the logos' face
    bold,       // bold sans for headings and credits
    condensed,  // narrow bold sans for long lines
    serif,      // bold serif for a touch of ornament
    book,       // regular sans for small print
    mono,       // fixed-pitch, for listings
};

struct TextStyle {
    Face face = Face::bold;
    float size = 16;     // pixel height of the em
    float stretch = 1;   // horizontal scale of the letters
    float slant = 0;     // shear: x moves by slant * height above the baseline
    float tracking = 0;  // extra pixels between letters
};

struct TextMetrics {
    float width = 0;    // advance of the whole line
    float ascent = 0;   // highest ink above the baseline
    float descent = 0;  // lowest ink below the baseline (positive)
};

enum class Align { left, centre, right };

TextMetrics measure(const std::string& text, const TextStyle& style);
// Renders one line of ASCII text into the mask (coverage, merged by maximum),
// its baseline at `baseline` and its left edge, centre or right edge at x.
void draw_text(Mask& m, const std::string& text, const TextStyle& style, float x, float baseline,
               Align align = Align::left);

}  // namespace art
