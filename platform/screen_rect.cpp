// Fits the picture into a window of any size, keeping its shape.
#include "platform/screen_rect.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace platform {

namespace {

ScreenRect centred(int out_w, int out_h, int w, int h) {
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// The width that makes a picture `h` high 4:3, to the nearest pixel.
int crt_width(int h) { return (4 * h + 1) / 3; }

}  // namespace

ScreenRect screen_rect(int out_w, int out_h, bool square_pixels, bool integer_scale, int picture_w,
                       int picture_h) {
    if (integer_scale) {
        int n = 1;
        auto width_of = [&](int k) {
            return square_pixels ? picture_w * k : crt_width(picture_h * k);
        };
        while (width_of(n + 1) <= out_w && picture_h * (n + 1) <= out_h) ++n;
        return centred(out_w, out_h, width_of(n), picture_h * n);
    }
    // The picture's own aspect in lowest terms (8:5 for the show), or 4:3.
    const int common = std::gcd(picture_w, picture_h);
    int aspect_w = square_pixels ? picture_w / common : 4;
    int aspect_h = square_pixels ? picture_h / common : 3;
    // The width the height allows, or the height the width allows.
    int w = std::min(out_w, int(int64_t{out_h} * aspect_w / aspect_h));
    int h = int(int64_t{w} * aspect_h / aspect_w);
    return centred(out_w, out_h, w, h);
}

OutputSize output_size(int picture_w, int picture_h, int scale, bool square_pixels) {
    const int w = picture_w * scale;
    return {w, square_pixels ? picture_h * scale : (3 * w + 2) / 4};
}

}  // namespace platform
