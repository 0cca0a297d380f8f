// gif_load on files: the palette in gif_palette and the DAC, the trace of the
// open, and what each kind of failure leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "gifload/gif_load.h"
#include "tests/gif/gif_files.h"
#include "tests/support/files.h"
#include "tests/support/trace.h"
#include "tools/gifenc/gif_encode.h"

namespace {

namespace fs = std::filesystem;

class GifLoad : public ::testing::Test {
protected:
    void SetUp() override {
        gif_palette.fill(9);
        set_dac(33);
        trace_.emplace();
        ASSERT_TRUE(trace_->opened()) << trace_->problem();
    }

    // Writes `bytes` as `file` in the test directory; returns its name for gif_load.
    std::string put(const std::string& file, const std::vector<uint8_t>& bytes) {
        return dir_.write(file, bytes);
    }
    std::string name(const std::string& file) const { return (dir_.path() / file).string(); }

    // The trace lines without their time stamps.
    std::vector<std::string> trace() { return trace_->lines(); }

    static void set_dac(uint8_t value) {
        for (int i = 0; i < 256; ++i) palette_set_entry(uint8_t(i), value, value, value);
    }
    static Palette dac() {
        Palette p;
        palette_read(p);
        return p;
    }

    TempDir dir_{"gif-load-test"};
    std::optional<TraceCapture> trace_;
};

Palette filled(uint8_t value) {
    Palette p;
    p.fill(value);
    return p;
}

// The 8-bit table of `entries` colours as the DAC holds it: >> 2, zero past it.
Palette dac_values(const std::vector<uint8_t>& colours, int entries) {
    Palette p{};
    for (int i = 0; i < 3 * entries; ++i) p[i] = colours[i] >> 2;
    return p;
}

TEST_F(GifLoad, DecodesPictureAndProgramsTheDac) {
    const auto pixels = drawn_picture(320, 200, 256);
    const auto colours = test_colours(256, 1);
    const auto file = put("pic.gif", gif_encode(320, 200, pixels.data(), colours.data()));
    ScreenBuffer screen{};
    int32_t width = 0, height = 0;
    EXPECT_EQ(gif_load(file.c_str(), screen.data(), screen.size(), 1, &width, &height), 1);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), pixels.begin()));
    EXPECT_EQ(gif_palette, dac_values(colours, 256));
    EXPECT_EQ(dac(), gif_palette);
    EXPECT_EQ(trace(), (std::vector<std::string>{"open " + file + " ok", "palette"}));
}

// A 2-colour table fills entries 0 and 1; the other 254 are 0, in gif_palette
// and, with the flag, in all 256 DAC entries.
TEST_F(GifLoad, TwoColourTableClearsTheRestOfThePalette) {
    const auto pixels = drawn_picture(16, 16, 2);
    const auto colours = test_colours(256, 40);
    const auto file = put("two.gif", gif_encode(16, 16, pixels.data(), colours.data(), 2));
    std::vector<uint8_t> dest(256);
    EXPECT_EQ(gif_load(file.c_str(), dest.data(), dest.size(), 1, nullptr, nullptr), 1);
    EXPECT_EQ(dest, pixels);
    EXPECT_EQ(gif_palette, dac_values(colours, 2));
    EXPECT_EQ(dac(), dac_values(colours, 2));
}

TEST_F(GifLoad, WithoutTheFlagTheDacKeepsItsColours) {
    const auto pixels = drawn_picture(16, 16, 4);
    const auto colours = test_colours(256);
    const auto file = put("four.gif", gif_encode(16, 16, pixels.data(), colours.data(), 4));
    std::vector<uint8_t> dest(256);
    EXPECT_EQ(gif_load(file.c_str(), dest.data(), dest.size(), 0, nullptr, nullptr), 1);
    EXPECT_EQ(gif_palette, dac_values(colours, 4));
    EXPECT_EQ(dac(), filled(33));
    EXPECT_EQ(trace(), (std::vector<std::string>{"open " + file + " ok"}));
}

TEST_F(GifLoad, MissingFileChangesNothing) {
    std::vector<uint8_t> dest(16, 0xA5);
    int32_t width = -1;
    const std::string missing = name("NOPE.GIF");
    EXPECT_EQ(gif_load(missing.c_str(), dest.data(), dest.size(), 1, &width, nullptr), 0);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(gif_palette, filled(9));
    EXPECT_EQ(dac(), filled(33));
    EXPECT_EQ(dest, std::vector<uint8_t>(16, 0xA5));
    EXPECT_EQ(trace(), (std::vector<std::string>{"open " + missing + " missing"}));
}

TEST_F(GifLoad, FileThatIsNotAGifIsReportedAndChangesNothing) {
    const auto file = put("fake.gif", {'P', 'N', 'G', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0});
    std::vector<uint8_t> dest(16, 0xA5);
    int32_t height = -1;
    EXPECT_EQ(gif_load(file.c_str(), dest.data(), dest.size(), 1, nullptr, &height), 0);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(gif_palette, filled(9));
    EXPECT_EQ(dac(), filled(33));
    EXPECT_EQ(dest, std::vector<uint8_t>(16, 0xA5));
    EXPECT_EQ(trace(), (std::vector<std::string>{"open " + file + " ok", "open " + file + " bad"}));
}

// An unusable code size fails the load once the palette is in place.
TEST_F(GifLoad, BadCodeSizeFailsAfterThePalette) {
    for (uint8_t m : {1, 10}) {
        SCOPED_TRACE(int(m));
        const auto colours = test_colours(256, m);
        GifLayout layout;
        layout.screen_flags = 0x87;
        layout.colour_table = colours;
        layout.width = 3;
        layout.height = 5;
        layout.min_code_size = m;
        layout.lzw = pack_codes(8, {256, 1, 2, 257});
        const auto file = put("bad.gif", make_gif(layout));
        std::vector<uint8_t> dest(15, 0xA5);
        int32_t width = 0, height = 0;
        EXPECT_EQ(gif_load(file.c_str(), dest.data(), dest.size(), 1, &width, &height), 0);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 5);
        EXPECT_EQ(gif_palette, dac_values(colours, 256));
        EXPECT_EQ(dac(), gif_palette);
        EXPECT_EQ(dest, std::vector<uint8_t>(15, 0xA5));
        // Without a destination the same file loads: the call ends after the size.
        EXPECT_EQ(gif_load(file.c_str(), nullptr, 0, 0, nullptr, nullptr), 1);
    }
    const std::string ok = "open " + name("bad.gif") + " ok",
                      bad = "open " + name("bad.gif") + " bad";
    EXPECT_EQ(trace(), (std::vector<std::string>{ok, "palette", bad, ok, ok, "palette", bad, ok}));
}

// The show's long credits picture into a buffer of one screen: the first 200
// rows arrive, nothing past the buffer is written.
TEST_F(GifLoad, TallPictureIntoASmallerBuffer) {
    const auto pixels = drawn_picture(320, 1300, 256);
    const auto colours = test_colours(256);
    const auto file = put("credits.gif", gif_encode(320, 1300, pixels.data(), colours.data()));
    std::vector<uint8_t> dest(screen_bytes + 100, 0xA5);
    int32_t height = 0;
    EXPECT_EQ(gif_load(file.c_str(), dest.data(), screen_bytes, 0, nullptr, &height), 1);
    EXPECT_EQ(height, 1300);
    EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + screen_bytes, pixels.begin()));
    EXPECT_TRUE(
        std::all_of(dest.begin() + screen_bytes, dest.end(), [](uint8_t b) { return b == 0xA5; }));
}

// A file cut short in its image data still shows what was decoded, and counts
// as loaded.
TEST_F(GifLoad, TruncatedPictureKeepsWhatWasDecoded) {
    const auto pixels = drawn_picture(64, 64, 16);
    const auto colours = test_colours(256);
    auto bytes = gif_encode(64, 64, pixels.data(), colours.data(), 16);
    bytes.resize(bytes.size() * 2 / 3);
    const auto file = put("cut.gif", bytes);
    std::vector<uint8_t> dest(pixels.size(), 0xA5);
    EXPECT_EQ(gif_load(file.c_str(), dest.data(), dest.size(), 0, nullptr, nullptr), 1);
    const auto decoded =
        std::find_if(dest.rbegin(), dest.rend(), [](uint8_t b) { return b != 0xA5; });
    const size_t count = size_t(dest.rend() - decoded);
    EXPECT_GT(count, 64u);
    EXPECT_LT(count, pixels.size());
    EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + long(count), pixels.begin()));
    EXPECT_EQ(trace(), (std::vector<std::string>{"open " + file + " ok"}));
}

}  // namespace
