// tools/art/image.h: the two canvases every picture is drawn on.
//
// `Image` holds linear-ish RGB in 0..1 floats (what the eye would see on the
// VGA, before the palette exists); `Mask` holds one float per pixel, a coverage
// or a height. Pictures are composed on these and reduced to palette indices
// only at the very end (quantise.h).
#pragma once
#include <cstddef>
#include <vector>

namespace art {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }

// A colour from 8-bit components, the way colours are usually written down.
constexpr Rgb rgb8(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

Rgb clamp01(Rgb c);
float clamp01(float v);
float smoothstep(float edge0, float edge1, float x);

struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> px;

    Image() = default;
    Image(int w, int h, Rgb fill = {});
    Rgb& at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

struct Mask {
    int width = 0, height = 0;
    std::vector<float> v;

    Mask() = default;
    Mask(int w, int h, float fill = 0.0f);
    float& at(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
    float at(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
    // Outside the canvas a mask reads as empty.
    float get(int x, int y) const;
};

// Lays `colour` over the image where `alpha` covers it (alpha scaled by
// `opacity`); the mask must have the image's size.
void paint(Image& img, const Mask& alpha, Rgb colour, float opacity = 1.0f);
// Adds `colour` times the mask: light that brightens whatever lies below.
void add_light(Image& img, const Mask& amount, Rgb colour);
// Darkens the image by the mask (0 = unchanged, 1 = black).
void darken(Image& img, const Mask& amount, float strength);
// Copies `src` onto `dst` with its top-left corner at (x, y), clipped.
void blit(Image& dst, const Image& src, int x, int y);
// The w by h part of the image from (x, y); what lies outside it is black.
Image crop(const Image& img, int x, int y, int w, int h);

}  // namespace art
