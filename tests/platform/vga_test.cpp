// The VGA stand-in: modes, video memory and the 6-bit DAC, and the display at
// another frame size than the show's.
#include <cstdint>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/picture.h"
#include "platform/system.h"
#include "platform/vga.h"
#include "tests/support/files.h"

namespace {

class Vga : public PlatformTest {};

TEST_F(Vga, StartsInTextModeAndMode13ClearsVideoMemory) {
    EXPECT_EQ(vga::mode(), 0x03);
    vga::video_memory()[123] = 9;
    vga::set_mode(0x13);
    EXPECT_EQ(vga::mode(), 0x13);
    std::vector<uint8_t> memory(vga::video_memory(), vga::video_memory() + vga::video_bytes);
    EXPECT_EQ(memory, std::vector<uint8_t>(vga::video_bytes, 0));
}

TEST_F(Vga, ShowFrameCopiesTheWholeFrame) {
    std::vector<uint8_t> frame(vga::video_bytes);
    for (int i = 0; i < vga::video_bytes; ++i) frame[i] = static_cast<uint8_t>(i * 7);
    vga::show_frame(frame.data());
    EXPECT_EQ(std::vector<uint8_t>(vga::video_memory(), vga::video_memory() + vga::video_bytes),
              frame);
}

TEST_F(Vga, TheDacKeepsSixBitsOfEachComponent) {
    struct Case {
        uint8_t in, out;
    };
    for (Case c :
         {Case{0, 0}, Case{63, 63}, Case{64, 0}, Case{65, 1}, Case{200, 8}, Case{255, 63}}) {
        vga::dac_write(17, c.in, c.in, c.in);
        uint8_t r, g, b;
        vga::dac_read(17, &r, &g, &b);
        EXPECT_EQ(r, c.out) << int(c.in);
        EXPECT_EQ(g, c.out);
        EXPECT_EQ(b, c.out);
    }
}

TEST_F(Vga, DacEntriesAreIndependent) {
    vga::dac_write(0, 1, 2, 3);
    vga::dac_write(255, 60, 61, 62);
    uint8_t r, g, b;
    vga::dac_read(0, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{1, 2, 3}));
    vga::dac_read(255, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{60, 61, 62}));
    vga::dac_read(1, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
}

// A big-endian number of a PNG file's bytes at `at`.
uint32_t png_number(const std::string& png, size_t at) {
    uint32_t n = 0;
    for (size_t i = 0; i < 4; ++i) n = n << 8 | uint8_t(png.at(at + i));
    return n;
}

struct SizeCase {
    int width, height;
    bool square;
    // The pixels per unit across and down the frames' PNG files say (the
    // pixel's shape on a 4:3 screen); 0 when the pixels are square.
    uint32_t across, down;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << (c.square ? " square" : "");
}

class DisplaySize : public PlatformTest, public ::testing::WithParamInterface<SizeCase> {};

// Another program's frame size reaches what the hosts capture and the frames'
// PNG files, marked with the shape its pixels have on a 4:3 screen; the show's
// stays 320 x 200 with pixels 5 wide for 6 high, and reset brings it back.
TEST_P(DisplaySize, FramesOfTheDisplaysSizeReachTheHosts) {
    const SizeCase c = GetParam();
    TempDir dir("display-size");
    std::vector<std::string> args = {"play", "--headless", "--frames", dir.path().string()};
    if (c.square) args.push_back("--square-pixels");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    if (c.width == vga::width && c.height == vga::height)
        platform::init(int(argv.size()), argv.data());
    else
        platform::init(int(argv.size()), argv.data(), c.width, c.height);
    ASSERT_EQ(vga::frame_width(), c.width);
    ASSERT_EQ(vga::frame_height(), c.height);

    vga::set_mode(0x13);
    vga::dac_write(3, 63, 0, 0);
    std::vector<uint8_t> frame(size_t(c.width) * size_t(c.height));
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i % 5);
    vga::show_frame(frame.data());
    platform::delay_ms(20);
    platform::Screen screen;
    platform::capture_screen(screen);
    EXPECT_EQ(screen.width, c.width);
    EXPECT_EQ(screen.height, c.height);
    EXPECT_EQ(screen.pixels, frame);
    EXPECT_EQ(screen.colours[9], 255);

    const std::string png = read_file(dir.path() / "000001.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png_number(png, 16), uint32_t(c.width));
    EXPECT_EQ(png_number(png, 20), uint32_t(c.height));
    size_t phys = png.find("pHYs");
    if (c.across == 0) {
        EXPECT_EQ(phys, std::string::npos);
    } else {
        ASSERT_NE(phys, std::string::npos);
        EXPECT_EQ(png_number(png, phys + 4), c.across);
        EXPECT_EQ(png_number(png, phys + 8), c.down);
    }

    platform::reset();
    EXPECT_EQ(vga::frame_width(), vga::width);
    EXPECT_EQ(vga::frame_height(), vga::height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DisplaySize,
                         ::testing::Values(SizeCase{320, 200, false, 6, 5},
                                           SizeCase{320, 200, true, 0, 0},
                                           SizeCase{640, 480, false, 0, 0},
                                           // 16:9 stretched onto 4:3: pixels 3 wide for 4 high.
                                           SizeCase{1280, 720, false, 4, 3},
                                           SizeCase{1280, 720, true, 0, 0},
                                           SizeCase{1, 1, false, 3, 4}));

}  // namespace
