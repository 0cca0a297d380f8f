// The show's pictures as the build made them: each decodes (with giflib) to
// its size with a 256-colour table of 6-bit values; pictures drawn with one
// palette share it byte for byte; the tunnel's hole colour is where the holes
// are and nowhere else; and a second run of the asset maker gives the same
// bytes.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

struct Expected {
    const char* path;
    int width, height;
    const char* palette_group;  // pictures of one group share their palette
};

constexpr Expected pictures[] = {
    {"TEXTURE/O-KELP.GIF", 320, 200, "O-KELP"},    {"TEXTURE/O-BRAX.GIF", 320, 200, "O-BRAX"},
    {"TEXTURE/O-CRD1.GIF", 320, 200, "O-CRD1"},    {"TEXTURE/O-CRD2.GIF", 320, 200, "O-CRD2"},
    {"TEXTURE/O-CRD3.GIF", 320, 200, "O-CRD3"},    {"TEXTURE/A.GIF", 320, 200, "A"},
    {"TEXTURE/TON.GIF", 320, 200, "tunnel"},       {"TEXTURE/TON2.gif", 256, 256, "tunnel"},
    {"TEXTURE/CREDITS.GIF", 320, 1300, "CREDITS"}, {"TEXTURE/T-BK.GIF", 320, 200, "scene"},
    {"TEXTURE/T-JANT.GIF", 256, 256, "scene"},     {"TEXTURE/T-SHINY.GIF", 256, 256, "scene"},
    {"TEXTURE/T-RED.GIF", 256, 256, "scene"},      {"TEXTURE/T-TORUS.GIF", 256, 256, "scene"},
    {"TEXTURE/T-METAL.GIF", 256, 256, "scene"},    {"TEXTURE/T-GRND.GIF", 256, 256, "scene"},
    {"TEXTURE/T-LIGHT.GIF", 256, 256, "scene"},    {"TEXTURE/T-ROAD.GIF", 256, 256, "scene"},
    {"TEXTURE/T-STOP.GIF", 256, 256, "scene"},
};

constexpr int hole_colour = 135;

struct Decoded {
    bool ok = false;
    int width = 0, height = 0, colours = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;  // 8-bit RGB, as stored
    int at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    double luma(int index) const {
        return 0.3 * palette[index * 3] + 0.59 * palette[index * 3 + 1] +
               0.11 * palette[index * 3 + 2];
    }
};

struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t pos = 0;
};

int gif_input(GifFileType* gif, GifByteType* out, int n) {
    auto* r = static_cast<Reader*>(gif->UserData);
    int k = static_cast<int>(std::min<size_t>(static_cast<size_t>(n), r->bytes->size() - r->pos));
    std::copy_n(r->bytes->begin() + static_cast<long>(r->pos), k, out);
    r->pos += static_cast<size_t>(k);
    return k;
}

Decoded decode(const std::vector<uint8_t>& bytes) {
    Decoded d;
    Reader reader{&bytes};
    int err = 0;
    GifFileType* gif = DGifOpen(&reader, gif_input, &err);
    if (!gif) return d;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap) {
        const SavedImage& img = gif->SavedImages[0];
        d.ok = img.ImageDesc.Left == 0 && img.ImageDesc.Top == 0 && !img.ImageDesc.ColorMap &&
               !img.ImageDesc.Interlace && img.ImageDesc.Width == gif->SWidth &&
               img.ImageDesc.Height == gif->SHeight;
        d.width = gif->SWidth;
        d.height = gif->SHeight;
        d.colours = gif->SColorMap->ColorCount;
        d.pixels.assign(img.RasterBits, img.RasterBits + static_cast<size_t>(d.width) * d.height);
        for (int i = 0; i < d.colours; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            d.palette.insert(d.palette.end(), {c.Red, c.Green, c.Blue});
        }
    }
    DGifCloseFile(gif, &err);
    return d;
}

// The pictures as the build's run of the asset maker wrote them into bin/,
// the tests' working directory.
class Pictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const Expected& e : pictures) decoded_[e.path] = decode(read_bytes(e.path));
    }

    static const Decoded& pic(const char* path) { return decoded_.at(path); }

    static inline std::map<std::string, Decoded> decoded_;
};

TEST_F(Pictures, EveryPictureDecodesToItsSize) {
    for (const Expected& e : pictures) {
        const Decoded& d = pic(e.path);
        ASSERT_TRUE(d.ok) << e.path;
        EXPECT_EQ(d.width, e.width) << e.path;
        EXPECT_EQ(d.height, e.height) << e.path;
        EXPECT_EQ(d.colours, 256) << e.path;
        // The show's DAC keeps 6 bits: the table holds them times 4, exactly.
        for (uint8_t v : d.palette) ASSERT_EQ(v % 4, 0) << e.path;
        // A designed picture, not a flat fill or a test card; textures are
        // of one material each and need fewer colours than the screens.
        std::set<uint8_t> used(d.pixels.begin(), d.pixels.end());
        EXPECT_GE(used.size(), e.width == 256 ? 16u : 64u) << e.path;
    }
}

TEST_F(Pictures, PicturesDrawnTogetherShareOnePalette) {
    std::map<std::string, std::vector<uint8_t>> group_palette;
    std::set<std::vector<uint8_t>> distinct;
    for (const Expected& e : pictures) {
        const Decoded& d = pic(e.path);
        ASSERT_TRUE(d.ok) << e.path;
        auto [it, fresh] = group_palette.emplace(e.palette_group, d.palette);
        if (!fresh) {
            EXPECT_EQ(it->second, d.palette) << e.path << " differs from its group";
        }
        distinct.insert(d.palette);
    }
    // And the pictures with palettes of their own really have their own.
    EXPECT_EQ(distinct.size(), group_palette.size());
}

TEST_F(Pictures, TunnelColourOnlyInTheHoles) {
    const Decoded& mask = pic("TEXTURE/TON.GIF");
    const Decoded& texture = pic("TEXTURE/TON2.gif");
    ASSERT_TRUE(mask.ok && texture.ok);
    for (uint8_t v : texture.pixels)
        ASSERT_NE(v, hole_colour) << "the tunnel texture uses the hole colour";
    // Rows that the tunnel never draws show the mask itself: no hole there.
    for (int y : {0, 1, 198, 199})
        for (int x = 0; x < 320; ++x) ASSERT_NE(mask.at(x, y), hole_colour) << x << "," << y;
    // The holes: one area round the screen centre, the tunnel's vanishing
    // point. A stray pixel of colour 135 elsewhere would be a second area.
    ASSERT_EQ(mask.at(160, 100), hole_colour);
    std::vector<bool> seen(64000, false);
    std::vector<int> frontier{100 * 320 + 160};
    seen[100 * 320 + 160] = true;
    size_t reached = 0;
    while (!frontier.empty()) {
        int p = frontier.back();
        frontier.pop_back();
        ++reached;
        int x = p % 320, y = p / 320;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= 320 || ny >= 200) continue;
            int q = ny * 320 + nx;
            if (!seen[q] && mask.pixels[q] == hole_colour) seen[q] = true, frontier.push_back(q);
        }
    }
    size_t holes = std::count(mask.pixels.begin(), mask.pixels.end(), hole_colour);
    EXPECT_EQ(reached, holes);
    EXPECT_GT(holes, 64000u / 4) << "the porthole should show a good part of the tunnel";
    // The full-screen phases leave the hole colour visible in the border rows: black.
    EXPECT_EQ(mask.palette[hole_colour * 3] + mask.palette[hole_colour * 3 + 1] +
                  mask.palette[hole_colour * 3 + 2],
              0);
}

TEST_F(Pictures, CreditPicturesKeepColourZeroBlack) {
    // The wave leaves column 0 and uncovered rows in colour 0.
    for (const char* path : {"TEXTURE/O-CRD1.GIF", "TEXTURE/O-CRD2.GIF", "TEXTURE/O-CRD3.GIF"}) {
        const Decoded& d = pic(path);
        ASSERT_TRUE(d.ok) << path;
        EXPECT_EQ(d.palette[0] + d.palette[1] + d.palette[2], 0) << path;
        // Nothing bright near the top and bottom edges, where the wave cuts.
        for (int y : {0, 1, 2, 197, 198, 199})
            for (int x = 0; x < 320; ++x)
                ASSERT_LT(d.luma(d.at(x, y)), 40.0) << path << " " << x << "," << y;
    }
}

TEST_F(Pictures, CreditsScrollOpensAndClosesInTheDark) {
    const Decoded& d = pic("TEXTURE/CREDITS.GIF");
    ASSERT_TRUE(d.ok);
    auto darkest_screen_row = [&](int y0, int y1) {
        double brightest = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 320; ++x) brightest = std::max(brightest, d.luma(d.at(x, y)));
        return brightest;
    };
    EXPECT_LT(darkest_screen_row(0, 160), 12.0) << "the first screen should open dark";
    EXPECT_LT(darkest_screen_row(1260, 1300), 12.0) << "the last rows should close dark";
    EXPECT_GT(darkest_screen_row(1150, 1250), 150.0) << "the sign-off rests on the last screen";
}

TEST(PictureMaking, SecondRunGivesTheSameBytes) {
    fs::path second_run =
        fs::temp_directory_path() / ("kelpo_pictures_" + std::to_string(getpid()));
    std::string cmd = std::string("\"") + KELPO_ASSETMAKER + "\" \"" + second_run.string() + "\"";
    for (const Expected& e : pictures) cmd += std::string(" ") + e.path;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the asset maker failed";
    for (const Expected& e : pictures) {
        std::vector<uint8_t> built = read_bytes(e.path);
        ASSERT_FALSE(built.empty()) << e.path << " is missing from the build";
        EXPECT_EQ(built, read_bytes(second_run / e.path)) << e.path;
    }
    fs::remove_all(second_run);
}

}  // namespace
