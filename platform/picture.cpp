#include "platform/picture.h"

#include <algorithm>

namespace platform {

void capture_picture(Picture& out) {
    if (vga::mode() != 0x13) {
        out.fill(0);
        return;
    }
    std::array<uint8_t, 768> colours;
    for (int i = 0; i < 256; ++i) {
        uint8_t rgb[3];
        vga::dac_read(static_cast<uint8_t>(i), &rgb[0], &rgb[1], &rgb[2]);
        for (int c = 0; c < 3; ++c) colours[3 * i + c] = dac_to_8bit(rgb[c]);
    }
    const uint8_t* pixels = vga::video_memory();
    for (int p = 0; p < vga::video_bytes; ++p) {
        std::copy_n(&colours[3 * pixels[p]], 3, &out[3 * p]);
    }
}

}  // namespace platform
