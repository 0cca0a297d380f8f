// display/display.h: the 320 x 200 x 256 display, its palette, the off-screen
// back buffer and the drawing primitives.
#pragma once
#include <array>
#include <cstdint>

constexpr int screen_width = 320;
constexpr int screen_height = 200;
constexpr int screen_bytes = screen_width * screen_height;

// One byte (palette index) per pixel, row-major, top row first: the layout of
// mode-13h video memory. Pixel (x, y) is at y * 320 + x.
using ScreenBuffer = std::array<uint8_t, screen_bytes>;

// 256 entries of red, green, blue, each a DAC value 0-63; entry i at 3 * i.
using Palette = std::array<uint8_t, 768>;

extern ScreenBuffer back_buffer;

// The draw target becomes back_buffer, then mode 13h is set.
void display_init();
// Back to the 80 x 25 text mode.
void display_text_mode();

void palette_set_entry(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
void palette_get_entry(uint8_t index, uint8_t* r, uint8_t* g, uint8_t* b);
void palette_upload(const Palette& palette);
// Reads all 256 DAC entries into `palette` (the original's "read palette", which
// filled the show's work palette).
void palette_read(Palette& palette);
void wait_retrace();
// One step of a fade: every component one unit towards `target` (unsigned byte
// comparison), so 64 steps reach any target from any 6-bit palette.
void palette_step(Palette& palette, const Palette& target);
// 64 steps from what the DAC holds towards `target`, each a retrace wait, an
// upload and `delay_ms`.
void palette_fade(const Palette& target, int delay_ms);

// Full-screen copy to video memory and clear, each with interrupts disabled.
void screen_show(const ScreenBuffer& buffer);
void buffer_clear(ScreenBuffer& buffer);

// Unclipped primitives into the draw target (video memory until display_init).
void put_pixel(int x, int y, uint8_t colour);
void horizontal_line(int x1, int x2, int y, uint8_t colour);
void vertical_line(int y1, int y2, int x, uint8_t colour);
void draw_line(int x1, int y1, int x2, int y2, uint8_t colour);
void draw_circle(int x0, int y0, int r, uint8_t colour);
