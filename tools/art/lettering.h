// tools/art/lettering.h: shaded, bevelled letters in the manner of the era's
// logos: a glow behind, a soft drop shadow, a dark outline, a face filled with
// a vertical gradient (a chrome sky-and-ground reflection, gold, fire...) and a
// rim lit from one side with a specular glint.
#pragma once
#include "tools/art/gradient.h"
#include "tools/art/image.h"

namespace art {

struct Lettering {
    Gradient face;  // fill from face_top (0) to face_bottom (1)
    float face_top = 0, face_bottom = 1;
    float bevel = 3;                         // width of the lit rim in pixels
    float relief = 0.8f;                     // strength of the rim's light and shade
    float light_x = -0.6f, light_y = -0.7f;  // direction the light comes from
    Rgb glint = {1, 1, 1};                   // specular colour
    float glint_power = 24;
    float outline = 1;  // dark edge around the letters, pixels
    Rgb outline_colour = {0, 0, 0};
    int shadow_dx = 3, shadow_dy = 3;
    float shadow_blur = 2.5f, shadow_strength = 0.7f;
    Rgb glow_colour = {0, 0, 0};  // black: no glow
    float glow_radius = 8;
};

// Composes the letters whose coverage is `text` (the image's size) onto `img`.
void draw_lettering(Image& img, const Mask& text, const Lettering& style);

// The lighting of a bevelled rim: for every pixel of the shape, how much
// brighter (positive) or darker (negative) its slope is than a flat face, and
// the specular glint, from the distance to the shape's edge.
struct Relief {
    Mask diffuse;
    Mask glint;
};
Relief bevel_relief(const Mask& shape, float width, float light_x, float light_y,
                    float glint_power);

}  // namespace art
