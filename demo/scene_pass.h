// demo/scene_pass.h: the three passes of the show's 3D part.
//
// A pass evaluates the truck scene at one frame after another, draws each over
// the background picture and shows it. In modes 0 and 1 the view cuts between the
// scene's cameras at fixed frames and a full-screen picture flashes up at frame
// 67; mode 2 watches through "Camera03" with 200 ms after every frame.
#pragma once
#include <cstdint>

// Set by the script immediately before each pass: 0, 1 or 2.
extern int32_t pass_mode;
// Milliseconds waited after each shown frame; 0 at start, 200 from the first pass
// in mode 2 on.
extern int32_t frame_delay;

// Draws the frames from `first` towards `stop`, one frame a step, `stop` itself
// excluded. Escape, seen on the keyboard port between frames, ends the program.
void play_scene_pass(int32_t first, int32_t stop);
