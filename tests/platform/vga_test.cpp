// The VGA stand-in: modes, video memory and the 6-bit DAC.
#include <vector>

#include "fixture.h"
#include "platform/vga.h"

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

}  // namespace
