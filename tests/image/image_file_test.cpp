// The image module: GIF pictures beside a peer's reading, PNG round trips, files by name.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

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

}  // namespace
