// The 320 x 200 x 256 display: mode switches, the palette DAC, the fade, the
// full-screen copy and the drawing primitives.
#include "display/display.h"

#include <algorithm>
#include <cstdlib>

#include "platform/system.h"
#include "platform/vga.h"

ScreenBuffer back_buffer{};

namespace {

// Where the primitives draw: video memory until display_init.
uint8_t* draw_target = nullptr;

uint8_t* target() { return draw_target ? draw_target : vga::video_memory(); }

// Row start offsets for the line primitives. Five rows more than the screen has,
// as the original table had; nothing in range reaches them.
constexpr int row_table_size = 205;
constexpr auto row_offset = [] {
    std::array<int32_t, row_table_size> rows{};
    for (int y = 0; y < row_table_size; ++y) rows[y] = y * screen_width;
    return rows;
}();

}  // namespace

void display_init() {
    draw_target = back_buffer.data();
    vga::set_mode(0x13);
}

void display_text_mode() { vga::set_mode(0x03); }

void palette_set_entry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    vga::dac_write(index, r, g, b);
}

void palette_get_entry(uint8_t index, uint8_t* r, uint8_t* g, uint8_t* b) {
    vga::dac_read(index, r, g, b);
}

void palette_upload(const Palette& palette) {
    for (int i = 0; i < 256; ++i) {
        palette_set_entry(static_cast<uint8_t>(i), palette[3 * i], palette[3 * i + 1],
                          palette[3 * i + 2]);
    }
}

void palette_read(Palette& palette) {
    for (int i = 0; i < 256; ++i) {
        palette_get_entry(static_cast<uint8_t>(i), &palette[3 * i], &palette[3 * i + 1],
                          &palette[3 * i + 2]);
    }
}

void wait_retrace() { vga::wait_retrace(); }

void palette_step(Palette& palette, const Palette& target) {
    for (size_t i = 0; i < palette.size(); ++i) {
        if (palette[i] < target[i]) {
            ++palette[i];
        } else if (palette[i] > target[i]) {
            --palette[i];
        }
    }
}

// Always 64 steps: DAC values lie in 0-63, so the last step lands on the target
// whatever the distance, and a fade lasts the same time whatever it fades.
void palette_fade(const Palette& target, int delay_ms) {
    Palette current;
    palette_read(current);
    for (int step = 0; step < 64; ++step) {
        palette_step(current, target);
        wait_retrace();
        palette_upload(current);
        if (delay_ms != 0) platform::delay_ms(static_cast<uint32_t>(delay_ms));
    }
}

// Neither the keyboard handler nor the music's interrupts may run in the middle
// of a full-screen copy or clear.
void screen_show(const ScreenBuffer& buffer) {
    platform::disable_interrupts();
    vga::show_frame(buffer.data());
    platform::enable_interrupts();
}

void buffer_clear(ScreenBuffer& buffer) {
    platform::disable_interrupts();
    buffer.fill(0);
    platform::enable_interrupts();
}

void put_pixel(int x, int y, uint8_t colour) { target()[y * screen_width + x] = colour; }

void horizontal_line(int x1, int x2, int y, uint8_t colour) {
    uint8_t* row = target() + row_offset[y];
    std::fill(row + std::min(x1, x2), row + std::max(x1, x2) + 1, colour);
}

void vertical_line(int y1, int y2, int x, uint8_t colour) {
    uint8_t* t = target();
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) t[row_offset[y] + x] = colour;
}

void draw_line(int x1, int y1, int x2, int y2, uint8_t colour) {
    uint8_t* t = target();
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        t[row_offset[y1] + x1] = colour;
        if (x1 == x2 && y1 == y2) return;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

void draw_circle(int x0, int y0, int r, uint8_t colour) {
    int i = 0, j = r, e = -r;
    do {
        put_pixel(x0 + i, y0 + j, colour);
        put_pixel(x0 - i, y0 + j, colour);
        put_pixel(x0 + i, y0 - j, colour);
        put_pixel(x0 - i, y0 - j, colour);
        put_pixel(x0 + j, y0 + i, colour);
        put_pixel(x0 - j, y0 + i, colour);
        put_pixel(x0 + j, y0 - i, colour);
        put_pixel(x0 - j, y0 - i, colour);
        i += 1;
        e += i;
        if (e >= 0) {
            j -= 1;
            e -= j;
        }
    } while (j >= i);
}
