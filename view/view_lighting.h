// view/view_lighting.h: how the viewer lights a point of a surface, shared by
// the corners of faces lit per vertex and the pixels of faces lit per pixel.
#pragma once
#include <cstdint>

#include "scene/records.h"

// A light in camera space.
struct ViewLamp {
    Vector position;
    Vector axis;  // spot lights: unit, from the light to its target
    float cos_hotspot = -1, cos_falloff = -1;
    bool spot = false;
    Color colour{0, 0, 0};  // times the multiplier
};

// The lights of a frame: the lamps, or a head light at the camera when the
// scene has no lights, and the ambient light every surface gets.
struct ViewLights {
    const ViewLamp* lamps = nullptr;
    int32_t count = 0;
    bool head_light = false;
    Color ambient{0, 0, 0};
};

// What a material makes of the light.
struct SurfaceLook {
    Color base;        // what the diffuse light colours (white under a map)
    Color highlight;   // the specular colour (the surface's own for metal)
    float exponent;    // of the highlight's cosine
    float strength;    // 0: no highlight
    float self_illum;  // 0 to 1: how much of the surface lights itself
};

// The colour multiplying the surface (base times the light) and the highlight
// added to it, at camera-space point `p` with unit normal `n`.
void light_point(const ViewLights& lights, const SurfaceLook& look, const Vector& p,
                 const Vector& n, Color* colour, Color* highlight);
