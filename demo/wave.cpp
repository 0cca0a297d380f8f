// The waving fade of the credit pictures: a palette fade in which every column of
// the picture is shifted up or down by a wave that moves from frame to frame.
#include <cstddef>

#include "demo/effects.h"
#include "platform/system.h"
#include "platform/trace.h"

namespace {

constexpr int fade_steps = 64;

// Column x of `source`, moved down by `shift` rows (up when negative), into
// back_buffer; source rows that leave the screen are dropped.
void draw_column(const ScreenBuffer& source, int x, int shift) {
    for (int y = 0; y < screen_height; ++y) {
        const int to = y + shift;
        if (to >= 0 && to < screen_height)
            back_buffer[to * screen_width + x] = source[y * screen_width + x];
    }
}

// w truncated towards zero. A shift of a whole screen height or more draws
// nothing, so such values (and the infinities of a zero divisor) need no
// conversion, which would be undefined for them.
int column_shift(float w) {
    if (!(w > -screen_height && w < screen_height)) return screen_height;
    return static_cast<int>(w);
}

}  // namespace

void wave_fade(const Palette& target, int delay_ms, const ScreenBuffer& source, int divisor) {
    platform::trace_event("wave_fade %d %d", delay_ms, divisor);
    Palette palette;
    palette_read(palette);
    // The angle index and the shift accumulator run on through all the frames and
    // columns: that is what makes the wave travel. The accumulator is a 32-bit
    // float on purpose; its rounding shapes the wave.
    int a = 0;
    float w = -5.0f;
    for (int step = 0; step < fade_steps; ++step) {
        palette_step(palette, target);
        wait_retrace();
        palette_upload(palette);
        // Column 0 is never drawn and stays colour 0.
        for (int x = 1; x < screen_width; ++x) {
            if (++a == 360) a = 0;
            w += sine_table[a] / static_cast<float>(divisor);
            draw_column(source, x, column_shift(w));
        }
        screen_show(back_buffer);
        if (delay_ms != 0) platform::delay_ms(static_cast<uint32_t>(delay_ms));
        buffer_clear(back_buffer);
    }
}
