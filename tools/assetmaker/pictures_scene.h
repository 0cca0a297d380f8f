// tools/assetmaker/pictures_scene.h: the pictures of the 3D part. The show
// draws the background and all nine textures with one palette (the
// background's), so they are drawn in RGB here and reduced together.
#pragma once
#include "tools/art/art.h"

namespace pictures {

constexpr int texture_side = 256;  // textures are 256 x 256, mapped with wrapping u, v

art::Image sky_picture();  // T-BK: sky, hills and fields, 320 x 200

// The truck.
art::Image rim_texture();     // T-JANT: wheel rim, a disc filling the square
art::Image chrome_texture();  // T-SHINY: oil tank and cylinder, u around the axis
art::Image paint_texture();   // T-RED: cab and traffic cones
art::Image tyre_texture();    // T-TORUS: u round the wheel, v round the tube (0 outside)
art::Image metal_texture();   // T-METAL: exhaust stacks, u around, v along

// The roadside.
art::Image ground_texture();  // T-GRND: grass, tiled over the ground
art::Image lamp_texture();    // T-LIGHT: the street lamp, each side of its boxes
art::Image road_texture();    // T-ROAD: u across the road, v along it
art::Image stop_texture();    // T-STOP: the octagon filling the square, top row up

}  // namespace pictures
