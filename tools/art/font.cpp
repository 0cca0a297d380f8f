// Renders lettering from outline fonts through FreeType.
#include "tools/art/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace art {

namespace {

// Turns one line of text into measurements or into coverage in a mask, using FreeType. Both public
// functions build a Layout, which takes a face from a per-process cache and sets its size, then
// run the same glyph walk with different callbacks: one gathers extents, the other writes pixels.
// Cached faces are shared, so size and transform are state that a later Layout on the same face
// overwrites; finish one walk before building the next Layout. A face that cannot be opened ends
// the process with status 2.
struct FaceFile {
    Face face;
    const char* path;
    const char* package;
};

// Tried in order per face: a display face in the spirit of the era first, the
// DejaVu faces as the fallback that every build machine has.
constexpr FaceFile face_files[] = {
    {Face::display, "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf", "fonts-urw-base35"},
    {Face::display, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
    {Face::bold, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
    {Face::condensed, "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
     "fonts-dejavu-extra"},
    {Face::serif, "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", "fonts-dejavu-core"},
    {Face::book, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"},
    {Face::mono, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", "fonts-dejavu-core"},
};

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            std::fprintf(stderr, "art: FreeType does not start\n");
            std::exit(2);
        }
        return l;
    }();
    return lib;
}

FT_Face open_face(Face face) {
    static std::map<Face, FT_Face> faces;
    auto found = faces.find(face);
    if (found != faces.end()) return found->second;
    const char* package = "";
    // An entry that fails to open falls through to the next one for the same face, so the message
    // names the package of the last one tried.
    for (const FaceFile& f : face_files) {
        if (f.face != face) continue;
        FT_Face ft = nullptr;
        if (FT_New_Face(library(), f.path, 0, &ft) == 0) return faces[face] = ft;
        package = f.package;
    }
    std::fprintf(stderr, "art: no font for the pictures; install %s\n", package);
    std::exit(2);
}

// One glyph rendered at a fractional pen position.
struct Glyph {
    std::vector<uint8_t> coverage;
    int width = 0, rows = 0, left = 0, top = 0;
};

class Layout {
public:
    explicit Layout(const TextStyle& style) : style_(style), face_(open_face(style.face)) {
        // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: size 16 with stretch 1.5
        // gives 1536 across and 1024 up.
        FT_Set_Char_Size(face_,
                         static_cast<FT_F26Dot6>(std::lround(style.size * style.stretch * 64)),
                         static_cast<FT_F26Dot6>(std::lround(style.size * 64)), 72, 72);
    }

    // Walks the line, calling `visit` with each rendered glyph and its pen x.
    template <typename Visit>
    float walk(const std::string& text, float x0, Visit visit) {
        float pen = x0;
        FT_UInt previous = 0;
        for (unsigned char ch : text) {
            FT_UInt index = FT_Get_Char_Index(face_, ch);
            // Index 0 is the font's missing glyph and forms no kerning pair.
            if (previous != 0 && index != 0 && FT_HAS_KERNING(face_)) {
                FT_Vector k;
                FT_Get_Kerning(face_, previous, index, FT_KERNING_DEFAULT, &k);
                pen += static_cast<float>(k.x) / 64.0f;
            }
            // The pen splits into a whole pixel for the visitor and a fraction rendered into the
            // glyph: 10.25 gives 10 and a shift of 16/64.
            float whole = std::floor(pen);
            FT_Matrix shear = {0x10000, static_cast<FT_Fixed>(std::lround(style_.slant * 0x10000)),
                               0, 0x10000};
            FT_Vector delta = {static_cast<FT_Pos>(std::lround((pen - whole) * 64)), 0};
            FT_Set_Transform(face_, &shear, &delta);
            if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
                const FT_GlyphSlot g = face_->glyph;
                Glyph glyph;
                glyph.width = static_cast<int>(g->bitmap.width);
                glyph.rows = static_cast<int>(g->bitmap.rows);
                glyph.left = g->bitmap_left;
                glyph.top = g->bitmap_top;
                for (int r = 0; r < glyph.rows; ++r) {
                    // Bitmap rows lie pitch bytes apart; copying width bytes of each packs them,
                    // so row r starts at r * width.
                    const unsigned char* row = g->bitmap.buffer + r * g->bitmap.pitch;
                    glyph.coverage.insert(glyph.coverage.end(), row, row + glyph.width);
                }
                visit(glyph, static_cast<int>(whole));
                pen += static_cast<float>(g->advance.x) / 64.0f + style_.tracking;
            }
            previous = index;
        }
        // The face stays in the cache, so the shear and shift must not linger on it.
        FT_Set_Transform(face_, nullptr, nullptr);
        // Tracking follows each rendered glyph, so the last one's is taken off: three letters at
        // tracking 2 gain 4 pixels, not 6.
        return pen - x0 - (text.empty() ? 0.0f : style_.tracking);
    }

private:
    TextStyle style_;
    FT_Face face_;
};

}  // namespace

TextMetrics measure(const std::string& text, const TextStyle& style) {
    TextMetrics m;
    Layout layout(style);
    m.width = layout.walk(text, 0.0f, [&](const Glyph& g, int) {
        if (g.rows == 0) return;
        m.ascent = std::max(m.ascent, static_cast<float>(g.top));
        // A glyph of 12 rows whose top is 9 above the baseline reaches 3 below it.
        m.descent = std::max(m.descent, static_cast<float>(g.rows - g.top));
    });
    return m;
}

void draw_text(Mask& m, const std::string& text, const TextStyle& style, float x, float baseline,
               Align align) {
    if (align != Align::left) {
        float w = measure(text, style).width;
        x -= align == Align::centre ? w * 0.5f : w;
    }
    int base = static_cast<int>(std::lround(baseline));
    Layout(style).walk(text, x, [&](const Glyph& g, int pen) {
        for (int r = 0; r < g.rows; ++r) {
            // With the baseline at 50 and a top of 9, row 0 lands on y 41.
            int y = base - g.top + r;
            if (y < 0 || y >= m.height) continue;
            for (int c = 0; c < g.width; ++c) {
                int px = pen + g.left + c;
                if (px < 0 || px >= m.width) continue;
                float cover = g.coverage[static_cast<size_t>(r) * g.width + c] / 255.0f;
                // Taking the maximum keeps overlapping glyphs from adding up beyond full coverage.
                m.at(px, y) = std::max(m.at(px, y), cover);
            }
        }
    });
}

}  // namespace art
