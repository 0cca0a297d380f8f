// Fits the 320 x 200 picture into a window of any size, keeping its shape.
#include "platform/screen_rect.h"

#include <algorithm>

namespace platform {

namespace {

ScreenRect centred(int out_w, int out_h, int w, int h) {
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// Block height of an n wide block in the CRT's shape: round(6 n / 5).
int crt_block_height(int n) { return (6 * n + 2) / 5; }

}  // namespace

ScreenRect screen_rect(int out_w, int out_h, bool square_pixels, bool integer_scale) {
    if (integer_scale) {
        int n = 1;
        auto height_of = [&](int k) { return square_pixels ? k : crt_block_height(k); };
        while (320 * (n + 1) <= out_w && 200 * height_of(n + 1) <= out_h) ++n;
        return centred(out_w, out_h, 320 * n, 200 * height_of(n));
    }
    int aspect_w = square_pixels ? 8 : 4;
    int aspect_h = square_pixels ? 5 : 3;
    // The width the height allows, or the height the width allows.
    int w = std::min(out_w, out_h * aspect_w / aspect_h);
    int h = w * aspect_h / aspect_w;
    return centred(out_w, out_h, w, h);
}

}  // namespace platform
