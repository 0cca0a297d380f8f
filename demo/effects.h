// demo/effects.h: the show's 2D picture effects: the waving fade of the credit
// pictures, the tunnel seen through the holes of a picture, and the credits scroll.
//
// Each effect draws into a buffer of its own and copies whole frames to video
// memory, so nothing half-drawn is ever seen. Nothing paces them but the retrace
// waits and the fixed delays named below.
#pragma once
#include <array>
#include <cstdint>

#include "display/display.h"

// Sine and cosine of every whole degree, 0 to 359.
extern std::array<float, 360> sine_table;
extern std::array<float, 360> cosine_table;

// Fills both tables; runs once at start-up, before any effect.
void trig_tables_build();

// 64 frames: the DAC moves one unit a step towards `target` (with a retrace wait)
// while `source` is shown with every column shifted up or down by a moving wave;
// with divisor 10 the shifts swing between about -5 and +6 rows. Column 0 is never
// drawn. Each frame is followed by `delay_ms` when it is not zero.
void wave_fade(const Palette& target, int delay_ms, const ScreenBuffer& source, int divisor);

constexpr int tunnel_texture_size = 256;
constexpr int tunnel_texture_bytes = tunnel_texture_size * tunnel_texture_size;
// Mask pixels of this colour are the holes through which the tunnel shows.
constexpr uint8_t tunnel_hole_colour = 135;

// Texture column (angle around the centre) and texture row (depth) of every screen
// pixel, made by tunnel_tables_build.
extern std::array<uint8_t, screen_bytes> tunnel_angle;
extern std::array<int32_t, screen_bytes> tunnel_depth;
// The buffer each tunnel frame is composed in.
extern ScreenBuffer tunnel_frame;
// Texture offsets that carry on from call to call for the whole program.
extern int32_t tunnel_u_offset;
extern int32_t tunnel_v_offset;
// With the twist on, the texture column also turns with the depth near the rim.
extern bool tunnel_twist;

// Fills tunnel_angle and tunnel_depth; runs once before the first tunnel_run.
void tunnel_tables_build();

// Shows n + 1 frames of `texture` (256 x 256) through the holes of tunnel_mask,
// moving the offsets by `du` columns and `dv` rows after each frame.
void tunnel_run(const uint8_t* texture, int du, int dv, int n);

// Steps of the scroll, one row each: the last shows rows 1100 to 1299.
constexpr int credits_steps = 1101;
constexpr const char* credits_picture = "TEXTURE\\CREDITS.GIF";

// One step of the scroll: decodes the credits picture into scroll_buffer and shows
// its rows d to d + 199, then waits 5 ms.
void credits_step(int d);
// The 1101-step scroll of the credits picture, one row up per step.
void credits_scroll();
