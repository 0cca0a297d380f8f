// The image module: GIF pictures beside a peer's reading, PNG round trips, files by name.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "image/image_file.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path& temp_dir() {
    static const TempDir dir("image-file-test");
    return dir.path();
}

// The show's pictures (written by the asset maker into bin/TEXTURE) through
// our decoder match stb_image's reading of them; our 6-bit palette widened back
// to 8 bits may differ by the two low bits only.
TEST(ImageFile, GifGoesThroughOurDecoderAndMatchesAPeer) {
    if (!fs::exists("TEXTURE")) GTEST_SKIP() << "no TEXTURE in bin/";
    int files = 0;
    for (const auto& e : fs::directory_iterator("TEXTURE")) {
        if (e.path().extension() != ".GIF") continue;
        ++files;
        image::Rgba ours;
        ASSERT_EQ(image::load_file(e.path().string(), &ours), image::Status::ok) << e.path();
        auto bytes = read_bytes(e.path());
        int w = 0, h = 0, n = 0;
        stbi_uc* peer = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
        ASSERT_NE(peer, nullptr);
        ASSERT_EQ(ours.width, w);
        ASSERT_EQ(ours.height, h);
        int worst = 0;
        for (size_t i = 0; i < size_t(w) * h * 4; ++i)
            worst = std::max(worst, std::abs(int(ours.pixels[i]) - int(peer[i])));
        stbi_image_free(peer);
        EXPECT_LE(worst, 3) << e.path();
    }
    EXPECT_GT(files, 0);
}

TEST(ImageFile, PngRoundTripsWithAndWithoutAlpha) {
    for (uint8_t alpha : {uint8_t(255), uint8_t(7)}) {
        image::Rgba picture;
        picture.width = 5;
        picture.height = 3;
        for (int i = 0; i < 15; ++i)
            picture.pixels.insert(picture.pixels.end(), {uint8_t(i * 17), uint8_t(255 - i),
                                                         uint8_t(i * i), uint8_t(i ? 255 : alpha)});
        std::vector<uint8_t> png;
        ASSERT_TRUE(image::encode_png(picture, &png));
        image::Rgba back;
        ASSERT_EQ(image::decode(png.data(), png.size(), &back), image::Status::ok);
        EXPECT_EQ(back.width, 5);
        EXPECT_EQ(back.height, 3);
        EXPECT_EQ(back.pixels, picture.pixels);
    }
    image::Rgba empty;
    std::vector<uint8_t> png;
    EXPECT_FALSE(image::encode_png(empty, &png));
}

TEST(ImageFile, FilesAreFoundByNameInAnyCaseAndFailuresSaid) {
    const fs::path dir = temp_dir() / "maps";
    fs::create_directories(dir);
    std::ofstream(dir / "Wood.gif") << "not a picture";
    EXPECT_EQ(image::find_file(dir.string(), "Wood.gif"), (dir / "Wood.gif").string());
    EXPECT_EQ(image::find_file(dir.string(), "WOOD.GIF"), (dir / "Wood.gif").string());
    EXPECT_EQ(image::find_file(dir.string(), "C:\\MAPS\\wood.gif"), (dir / "Wood.gif").string());
    EXPECT_EQ(image::find_file(dir.string(), "stone.gif"), "");
    image::Rgba picture;
    EXPECT_EQ(image::load_file((dir / "Wood.gif").string(), &picture), image::Status::unreadable);
    EXPECT_TRUE(picture.pixels.empty());
    EXPECT_EQ(image::load_file((dir / "none.png").string(), &picture), image::Status::missing);
    EXPECT_STREQ(image::status_text(image::Status::missing), "file not found");
}

// A GIF of `width` x `height` with a 256-colour table and a few pixels of data:
// under 800 bytes whatever size it declares.
std::vector<uint8_t> declared_gif(uint16_t width, uint16_t height) {
    std::vector<uint8_t> g{'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&g](uint16_t v) {
        g.push_back(uint8_t(v));
        g.push_back(uint8_t(v >> 8));
    };
    u16(width);
    u16(height);
    g.insert(g.end(), {0xF7, 0, 0});
    for (int i = 0; i < 256 * 3; ++i) g.push_back(uint8_t(i));
    g.push_back(',');
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    g.push_back(0);
    // Minimum code size 8: a clear code, pixel 1, the end code.
    g.insert(g.end(), {8, 3, 0x00, 0x03, 0x04, 0, ';'});
    return g;
}

// A PNG that declares `width` x `height` in its header (the size is all that
// is read of it before the limit refuses it).
std::vector<uint8_t> declared_png(uint32_t width, uint32_t height) {
    std::vector<uint8_t> p{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    for (uint32_t v : {width, height})
        for (int shift : {24, 16, 8, 0}) p.push_back(uint8_t(v >> shift));
    p.insert(p.end(), {8, 6, 0, 0, 0});
    p.insert(p.end(), {0, 0, 0, 0});  // the CRC, which is not checked
    return p;
}

struct Declared {
    const char* name;
    std::vector<uint8_t> bytes;
    image::Status status;
};

// A picture's declared size sets what it may cost: above 16384 pixels a side
// or 256 MB decoded it is refused before anything that large is asked for; at
// the limits it decodes.
TEST(ImageFile, DeclaredSizesAboveTheLimitsAreRefusedBeforeDecoding) {
    const std::vector<Declared> cases{
        {"gif 65535 x 65535", declared_gif(65535, 65535), image::Status::too_large},
        {"gif 16385 x 1", declared_gif(16385, 1), image::Status::too_large},
        {"gif 8193 x 8192 (over 256 MB)", declared_gif(8193, 8192), image::Status::too_large},
        {"png 10000 x 10000 (400 MB)", declared_png(10000, 10000), image::Status::too_large},
        {"png 1 x 16385", declared_png(1, 16385), image::Status::too_large},
        {"gif 16384 x 4", declared_gif(16384, 4), image::Status::ok},
    };
    for (const Declared& c : cases) {
        EXPECT_LT(c.bytes.size(), 800u) << c.name;
        image::Rgba picture;
        EXPECT_EQ(image::decode(c.bytes.data(), c.bytes.size(), &picture), c.status) << c.name;
        if (c.status == image::Status::ok) {
            EXPECT_EQ(picture.width, 16384) << c.name;
            EXPECT_EQ(picture.pixels.size(), size_t(16384) * 4 * 4) << c.name;
        } else {
            EXPECT_TRUE(picture.pixels.empty()) << c.name;
        }
    }
    EXPECT_STREQ(image::status_text(image::Status::too_large),
                 "larger than 16384 x 16384 pixels or 256 MB decoded");
}

}  // namespace
