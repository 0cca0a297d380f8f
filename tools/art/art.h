// tools/art/art.h: the drawing kit of the show's pictures, in one include.
#pragma once
#include "tools/art/font.h"
#include "tools/art/gradient.h"
#include "tools/art/image.h"
#include "tools/art/lettering.h"
#include "tools/art/mask.h"
#include "tools/art/noise.h"
#include "tools/art/palette.h"
#include "tools/art/png_write.h"
#include "tools/art/quantise.h"
#include "tools/art/shapes.h"
