// render/render.h: the renderer of the show's 3D part, the one header its users
// include: the triangle fillers (render/raster.h), the texture bank
// (render/texture_bank.h), face ordering and projection (render/draw_list.h) and
// the show's scene set-up (render/demo_scene.h).
#pragma once
#include "render/demo_scene.h"
#include "render/draw_list.h"
#include "render/raster.h"
#include "render/texture_bank.h"
