// platform/screen_rect.h: where the 320 x 200 picture goes in a window.
#pragma once

namespace platform {

struct ScreenRect {
    int x, y, w, h;
};

// The largest rectangle for the picture in an output of `out_w` x `out_h` pixels,
// centred. With the CRT's shape the picture is 4:3 (a pixel 5 wide for 6 high),
// with `square_pixels` 8:5. With `integer_scale` every row of the picture is n
// output rows high, the largest n that fits, at least 1: with square pixels
// every pixel is n x n; in the CRT's shape the picture keeps 4:3 and is
// round(800 n / 3) wide, its columns 2.5 n output pixels wide on average. Whole
// rows keep the scanlines even, where uneven scaling shows most, and no whole
// block is near enough 5:6 at the usual sizes (n = 2 would give square pixels).
ScreenRect screen_rect(int out_w, int out_h, bool square_pixels, bool integer_scale);

}  // namespace platform
