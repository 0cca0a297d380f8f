// The PNG writer: every picture decodes by a peer (stb_image) to exactly the
// pixels it was given, and to the pixels of the 24-bit writer it replaced
// (stb_image_write); indexed where 256 colours or fewer allow it, the pixel
// shape carried in pHYs, and refusals that leave nothing behind.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "image/png_write.h"

namespace {

// PNG's colour types, as IHDR holds them.
constexpr int png_rgb = 2, png_palette = 3, png_rgba = 6;

// Pictures with a known number of colours go through image::encode_png, and the result is examined
// in two ways: by walking the PNG's chunks for its colour type, palette, transparency and pixel
// shape, and by decoding it with stb_image and comparing pixels. RGBA, RGB and indexed input each
// have a test, and a last one covers refused input. Decoding is always to four channels, so one
// comparison serves every colour type.
int colour_type(const std::vector<uint8_t>& png) { return png.size() > 25 ? png[25] : -1; }

// The data of the first chunk of `type`, or nothing.
std::vector<uint8_t> chunk(const std::vector<uint8_t>& png, const char* type) {
    // The walk starts after the 8-byte signature and needs 8 more bytes for a chunk's length and
    // type.
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 |
                                uint32_t(png[at + 2]) << 8 | png[at + 3];
        // The data must lie wholly inside the file; a chunk that claims more than is left is not
        // returned.
        if (std::memcmp(&png[at + 4], type, 4) == 0 && at + 8 + length <= png.size())
            return {png.begin() + long(at + 8), png.begin() + long(at + 8 + length)};
        // Besides its data a chunk has 12 bytes: length, type and checksum, 4 each.
        at += 12 + length;
    }
    // A chunk that is absent and one that has no data look the same to the caller.
    return {};
}

std::vector<uint8_t> decode_rgba(const std::vector<uint8_t>& png, int* width, int* height) {
    int channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(png.data(), int(png.size()), width, height, &channels, 4);
    if (!pixels) return {};
    // The pixels are copied out because stb_image owns its buffer, which has to be given back to
    // it. The size uses 4 channels, as asked for, not the count found in the file.
    std::vector<uint8_t> out(pixels, pixels + size_t(*width) * size_t(*height) * 4);
    stbi_image_free(pixels);
    return out;
}

void append(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// An RGBA picture of `colours` different colours (at most 4096 here), cycling
// along the rows, every `alpha_every`th pixel with alpha 100 (0: all opaque).
image::Rgba picture_of(int32_t width, int32_t height, int colours, int alpha_every) {
    image::Rgba picture;
    picture.width = width;
    picture.height = height;
    for (int32_t i = 0; i < width * height; ++i) {
        const int c = i % colours;
        // Zero is tested first, which also keeps it from being used as a divisor.
        const bool clear = alpha_every && i % alpha_every == 0;
        // Red and green repeat after 256 colours, and blue then tells them apart: colour 256 has
        // the red and green of colour 0 but blue 251 instead of 255. That makes 257 colours one
        // too many for a palette.
        picture.pixels.insert(picture.pixels.end(),
                              {uint8_t(c * 16 % 256), uint8_t(c / 16 * 16), uint8_t(255 - c % 7),
                               uint8_t(clear ? 100 : 255)});
    }
    return picture;
}

struct RgbaCase {
    const char* name;
    int32_t width, height;
    int colours;
    int alpha_every;
    int type;  // the colour type written
};

void PrintTo(const RgbaCase& c, std::ostream* os) { *os << c.name; }

class PngRgba : public ::testing::TestWithParam<RgbaCase> {};

TEST_P(PngRgba, DecodesToItsPixelsInTheSmallestType) {
    const RgbaCase& c = GetParam();
    const image::Rgba picture = picture_of(c.width, c.height, c.colours, c.alpha_every);
    std::vector<uint8_t> png;
    ASSERT_TRUE(image::encode_png(picture, &png));
    // The type is byte 25: 8 of signature, 8 of chunk length and type, 4 each of width and height,
    // and 1 of bit depth come before it.
    EXPECT_EQ(colour_type(png), c.type);
    // tRNS is expected only where a palette has to carry alpha; an RGBA file holds it in the
    // pixels, and an opaque picture has none.
    EXPECT_EQ(chunk(png, "tRNS").empty(), c.type != png_palette || c.alpha_every == 0);
    int width = 0, height = 0;
    EXPECT_EQ(decode_rgba(png, &width, &height), picture.pixels);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // Three channels cannot hold alpha, so the comparison below is for opaque pictures only.
    if (c.alpha_every) return;
    // The 24-bit writer that was used before gives the same pixels.
    std::vector<uint8_t> rgb, old;
    // The end pointer is the alpha byte, which is left out, so it stays within the vector even for
    // the last pixel.
    for (size_t i = 0; i < picture.pixels.size(); i += 4)
        rgb.insert(rgb.end(), &picture.pixels[i], &picture.pixels[i + 3]);
    ASSERT_TRUE(
        stbi_write_png_to_func(append, &old, c.width, c.height, 3, rgb.data(), c.width * 3));
    int old_width = 0, old_height = 0;
    EXPECT_EQ(decode_rgba(old, &old_width, &old_height), decode_rgba(png, &width, &height));
}

// The cases stand on both sides of the palette's limit: 64 x 64 is 4096 pixels, enough for all 256
// or 257 colours to occur.
INSTANTIATE_TEST_SUITE_P(Pictures, PngRgba,
                         ::testing::Values(RgbaCase{"one_pixel", 1, 1, 1, 0, png_palette},
                                           RgbaCase{"few_colours", 320, 200, 5, 0, png_palette},
                                           RgbaCase{"all_256", 64, 64, 256, 0, png_palette},
                                           RgbaCase{"257_colours", 64, 64, 257, 0, png_rgb},
                                           RgbaCase{"few_with_alpha", 40, 30, 9, 3, png_palette},
                                           RgbaCase{"many_with_alpha", 80, 80, 4000, 5, png_rgba},
                                           RgbaCase{"many_opaque_wide", 4000, 2, 4000, 0, png_rgb}),
                         [](const auto& info) { return std::string(info.param.name); });

// A true-colour frame (red, green, blue) is indexed as an opaque RGBA one is.
TEST(PngRgb, DecodesToItsPixelsIndexedWhereItCan) {
    for (const auto& [colours, type] : {std::pair{200, png_palette}, std::pair{3000, png_rgb}}) {
        const image::Rgba rgba = picture_of(100, 60, colours, 0);
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < rgba.pixels.size(); i += 4)
            rgb.insert(rgb.end(), &rgba.pixels[i], &rgba.pixels[i + 3]);
        std::vector<uint8_t> png;
        ASSERT_TRUE(image::encode_png(image::RgbView{100, 60, rgb.data()}, &png));
        EXPECT_EQ(colour_type(png), type) << colours;
        int width = 0, height = 0;
        // The RGB input has no alpha; the decoder fills in 255, which is what the opaque source
        // holds.
        EXPECT_EQ(decode_rgba(png, &width, &height), rgba.pixels) << colours;
    }
}

// An indexed picture keeps its indices and whole palette, and the pixel shape
// it is given; a square one has no pHYs.
TEST(PngIndexed, KeepsItsPaletteAndPixelShape) {
    std::vector<uint8_t> pixels(320 * 200), colours(768);
    // The index rises by 0 or 1 a pixel and wraps at 256, so every palette entry is used.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 / 13);
    // Since 31 is odd, no two of the 256 entries are alike, and a palette that was reordered or
    // shortened would show.
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = uint8_t(i * 31);
    image::IndexedView picture{320, 200, pixels.data(), colours.data()};
    image::PngOptions shape;
    shape.across = 5;
    shape.down = 6;
    std::vector<uint8_t> png;
    ASSERT_TRUE(image::encode_png(picture, &png, shape));
    EXPECT_EQ(colour_type(png), png_palette);
    EXPECT_EQ(chunk(png, "PLTE"), colours);
    const std::vector<uint8_t> phys = chunk(png, "pHYs");
    // Two big-endian four-byte numbers, 5 and 6, then a unit of 0, which means that they give only
    // a ratio.
    EXPECT_EQ(phys, (std::vector<uint8_t>{0, 0, 0, 5, 0, 0, 0, 6, 0}));
    int width = 0, height = 0;
    const std::vector<uint8_t> back = decode_rgba(png, &width, &height);
    ASSERT_EQ(back.size(), pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Pixel 13 has index 13 * 7 / 13 = 7, so its colour is bytes 21 to 23 of the palette.
        ASSERT_EQ(0, std::memcmp(&back[i * 4], &colours[pixels[i] * 3u], 3)) << "pixel " << i;
        ASSERT_EQ(back[i * 4 + 3], 255);
    }
    // The vector still holds the first PNG. Had the new one been added behind it, chunk would find
    // the old pHYs.
    ASSERT_TRUE(image::encode_png(picture, &png));
    EXPECT_TRUE(chunk(png, "pHYs").empty());
}

TEST(PngWrite, RefusesWhatIsNotAPictureAndLeavesNothing) {
    // These fit a 4 x 3 indexed picture, so each indexed case below is wrong in just one respect.
    std::vector<uint8_t> pixels(12), colours(768);
    const std::vector<std::pair<const char*, std::function<bool(std::vector<uint8_t>*)>>> cases = {
        {"empty rgba", [](auto* png) { return image::encode_png(image::Rgba{}, png); }},
        {"short rgba",
         [](auto* png) {
             image::Rgba p = picture_of(4, 3, 2, 0);
             // 4 x 3 pixels need 48 bytes, and this leaves 47.
             p.pixels.pop_back();
             return image::encode_png(p, png);
         }},
        {"negative size",
         [](auto* png) {
             image::Rgba p = picture_of(4, 3, 2, 0);
             p.width = -4;
             return image::encode_png(p, png);
         }},
        {"no pixels",
         [&](auto* png) {
             return image::encode_png({4, 3, nullptr, colours.data()}, png);
         }},
        {"no colours",
         [&](auto* png) {
             return image::encode_png({4, 3, pixels.data(), nullptr}, png);
         }},
        {"no rgb",
         [](auto* png) {
             return image::encode_png(image::RgbView{4, 3, nullptr}, png);
         }},
        {"zero height",
         [&](auto* png) {
             return image::encode_png({4, 0, pixels.data(), colours.data()}, png);
         }},
    };
    for (const auto& [name, encode] : cases) {
        // The vector starts with bytes in it, so a refusal that returned without clearing it would
        // be caught.
        std::vector<uint8_t> png{1, 2, 3};
        EXPECT_FALSE(encode(&png)) << name;
        EXPECT_TRUE(png.empty()) << name;
    }
}

}  // namespace
