// Captures video memory and the DAC, and turns them into the picture the display shows.
#include "platform/picture.h"

#include <algorithm>

#include "image/dac.h"

namespace platform {

void capture_screen(Screen& out) {
    out.width = vga::frame_width();
    out.height = vga::frame_height();
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    if (vga::mode() != 0x13) {
        // Emptied here as well because to_picture prefers rgb whenever it holds anything, so a
        // reused Screen would otherwise still show an earlier true-colour frame.
        out.rgb.clear();
        std::fill(out.pixels.begin(), out.pixels.end(), 0);
        out.colours.fill(0);
        return;
    }
    if (const uint8_t* rgb = vga::true_colour_memory())
        out.rgb.assign(rgb, rgb + out.pixels.size() * 3);
    else
        out.rgb.clear();
    std::copy_n(vga::video_memory(), out.pixels.size(), out.pixels.begin());
    for (int i = 0; i < 256; ++i) {
        uint8_t rgb[3];
        vga::dac_read(static_cast<uint8_t>(i), &rgb[0], &rgb[1], &rgb[2]);
        // Entry i fills bytes 3i to 3i + 2, the layout to_picture indexes: entry 5 has its red at
        // 15.
        for (int c = 0; c < 3; ++c) out.colours[3 * i + c] = image::dac_widen(rgb[c]);
    }
}

void to_picture(const Screen& screen, Picture& out) {
    if (!screen.rgb.empty()) {
        out = screen.rgb;
        return;
    }
    out.resize(3 * screen.pixels.size());
    for (size_t p = 0; p < screen.pixels.size(); ++p) {
        // Each index picks its three colour bytes; the highest, 255, reads bytes 765 to 767, the
        // last of the 768, so no index runs past the table.
        std::copy_n(&screen.colours[3 * screen.pixels[p]], 3, &out[3 * p]);
    }
}

}  // namespace platform
