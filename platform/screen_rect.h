// platform/screen_rect.h: where the picture goes in a window, and how large a
// window or recording is made for it.
//
// The picture is the show's 320 x 200, or the frame size another program gave
// the display. In the CRT's shape it fills a 4:3 screen (the show's pixels are 5
// wide for 6 high); with square pixels it keeps its own aspect (8:5 for the
// show).
#pragma once

namespace platform {

struct ScreenRect {
    int x, y, w, h;
};

// The largest rectangle for a `picture_w` x `picture_h` picture in an output of
// `out_w` x `out_h` pixels, centred, 4:3 or with square pixels. With
// `integer_scale` every row of the picture is n output rows high, the largest n
// that fits, at least 1: with square pixels every pixel is n x n; in the CRT's
// shape the picture keeps 4:3 and is round(4 n picture_h / 3) wide (for the
// show round(800 n / 3), its columns 2.5 n output pixels wide on average).
// Whole rows keep the scanlines even, where uneven scaling shows most, and no
// whole block is near enough 5:6 at the usual sizes (n = 2 would give square
// pixels).
ScreenRect screen_rect(int out_w, int out_h, bool square_pixels, bool integer_scale,
                       int picture_w = 320, int picture_h = 200);

struct OutputSize {
    int w, h;
};

// The size of a window or recording at `scale`: `scale` times the picture's
// width, and as high as its shape makes it (for the show 320 x 240 times
// `scale`, or 320 x 200 with square pixels).
OutputSize output_size(int picture_w, int picture_h, int scale, bool square_pixels);

}  // namespace platform
