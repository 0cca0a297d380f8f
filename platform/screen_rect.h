// platform/screen_rect.h: where the 320 x 200 picture goes in a window.
#pragma once

namespace platform {

struct ScreenRect {
    int x, y, w, h;
};

// The largest rectangle for the picture in an output of `out_w` x `out_h` pixels,
// centred. With the CRT's shape the picture is 4:3 (a pixel 5 wide for 6 high),
// with `square_pixels` 8:5. With `integer_scale` every picture pixel covers whole
// output pixels: n x n for square pixels, n x round(1.2 n) for the CRT's shape
// (the nearest whole-pixel block to 5:6), the largest n that fits, at least 1.
ScreenRect screen_rect(int out_w, int out_h, bool square_pixels, bool integer_scale);

}  // namespace platform
