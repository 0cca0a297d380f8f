// The two canvases every picture is drawn on.
#include "tools/art/image.h"

#include <algorithm>

namespace art {

// Provides the canvases' constructors, range helpers and the pixel operations that compose one
// canvas onto another. Painting and darkening clamp their weights to 0..1, while adding light
// leaves sums above 1 for a later step to clamp. These three walk image and mask by one shared
// index, so both need the same size; copying and cropping test coordinates instead and accept
// offsets off the canvas.
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Rgb clamp01(Rgb c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b)}; }

float smoothstep(float edge0, float edge1, float x) {
    // The edges must differ; edge0 above edge1 gives a falling ramp. A t of 0.25 eases to about
    // 0.156.
    float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

Image::Image(int w, int h, Rgb fill) : width(w), height(h), px(static_cast<size_t>(w) * h, fill) {}

Mask::Mask(int w, int h, float fill) : width(w), height(h), v(static_cast<size_t>(w) * h, fill) {}

float Mask::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
    return at(x, y);
}

void paint(Image& img, const Mask& alpha, Rgb colour, float opacity) {
    for (size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = mix(img.px[i], colour, clamp01(alpha.v[i] * opacity));
}

void add_light(Image& img, const Mask& amount, Rgb colour) {
    for (size_t i = 0; i < img.px.size(); ++i) img.px[i] = img.px[i] + colour * amount.v[i];
}

void darken(Image& img, const Mask& amount, float strength) {
    for (size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = img.px[i] * (1.0f - clamp01(amount.v[i] * strength));
}

void blit(Image& dst, const Image& src, int x0, int y0) {
    for (int y = 0; y < src.height; ++y) {
        int dy = y0 + y;
        if (dy < 0 || dy >= dst.height) continue;
        for (int x = 0; x < src.width; ++x) {
            int dx = x0 + x;
            if (dx >= 0 && dx < dst.width) dst.at(dx, dy) = src.at(x, y);
        }
    }
}

Image crop(const Image& img, int x0, int y0, int w, int h) {
    // The new image starts black, which is what uncovered pixels keep.
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx = x0 + x, sy = y0 + y;
            if (sx >= 0 && sy >= 0 && sx < img.width && sy < img.height)
                out.at(x, y) = img.at(sx, sy);
        }
    return out;
}

}  // namespace art
