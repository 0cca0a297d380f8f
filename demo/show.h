// demo/show.h: the show's script and the buffers it owns.
//
// The buffers live for the whole program and are zero at start; the effects and
// the 3D part draw from and into them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "display/display.h"

// Logo and credit pictures; later the 3D part's background.
extern ScreenBuffer picture_buffer;
// The flash picture of the 3D part and the one shown after it.
extern ScreenBuffer flash_buffer;
// Fade targets are built here.
extern Palette work_palette;
// The tunnel's 256 x 256 texture and the picture it is seen through.
extern std::array<uint8_t, 256 * 256> tunnel_texture;
extern ScreenBuffer tunnel_mask;

// The credits picture. The scroll shows rows d to d + 199 for d up to 1100, so
// 1300 rows are all it ever shows; a taller picture is cut to them on decoding.
constexpr int scroll_rows = 1300;
extern std::array<uint8_t, scroll_rows * screen_width> scroll_buffer;

// Decodes a picture (a DOS-style name of the data directory) into `dest`, its
// colours into gif_palette and, with the first, into the DAC. A picture that
// cannot be read leaves its buffer and gif_palette as they were, and the show
// goes on with them.
void load_with_palette(const char* name, uint8_t* dest, size_t capacity);
void load_quietly(const char* name, uint8_t* dest, size_t capacity);

// The first line of the farewell, also the whole of it when Escape ends the
// show.
constexpr const char* farewell_first_line =
    "You have just enjoyed (ya right!) Kelpo first product!\n";

// Runs the whole show once, from the music start to the farewell text, and ends
// the program with status 0. Does not return.
[[noreturn]] void show_run();
