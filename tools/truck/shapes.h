// tools/truck/shapes.h: tessellated primitives with mapping coordinates.
//
// The show's renderer brings every corner's u and v back into [0, 1] on its
// own, corner by corner, so a face whose corners lie in different repeats of a
// texture would be drawn with the texture squeezed or mirrored. Shapes
// therefore keep every face inside one repeat: a surface that repeats its
// texture is made of patches, one per repeat, which share no vertices.
#pragma once
#include <array>
#include <functional>
#include <vector>

#include "tools/truck/geometry.h"

namespace truck {

struct Shape {
    std::vector<Vec3> vertices;
    std::vector<std::array<float, 2>> uv;
    std::vector<writer3ds::Face> faces;

    void append(const Shape& other);
};

using SurfaceFn = std::function<Vec3(float s, float t)>;
using MappingFn = std::function<std::array<float, 2>(float s, float t)>;

// A surface over (s, t) in [0, 1]², cut into cells_s × cells_t cells; the
// texture is repeated repeat_s × repeat_t times (each a multiple of the cells).
// Faces that come out with no area (at a cone's tip, a disc's centre) are left
// out. `flip` reverses the winding.
Shape surface(int cells_s, int cells_t, int repeat_s, int repeat_t, const SurfaceFn& at,
              bool flip = false);
// The same with mapping coordinates of one's own.
Shape surface_mapped(int cells_s, int cells_t, const SurfaceFn& at, const MappingFn& map,
                     bool flip = false);

// A flat patch spanned from corner `origin` by the edges `du` and `dv`.
Shape patch(Vec3 origin, Vec3 du, Vec3 dv, int cells_u, int cells_v, int repeat_u = 1,
            int repeat_v = 1);

// An axis-aligned box between two corners, each side a patch of cells about
// `cell` long with its own copy of the texture.
Shape box(Vec3 lo, Vec3 hi, float cell);

// A cylinder about the axis from `base` to `top`: its side mapped around
// (u) and along (v), and flat caps mapped across.
Shape cylinder(Vec3 base, Vec3 top, float radius, int segments, int rings, bool caps,
               int repeat_around = 1);

// A cone from a disc around `base` to the tip `top`.
Shape cone(Vec3 base, Vec3 top, float radius, int segments, int rings);

// A torus about the axis `axis` through `center`: ring radius `major`, tube
// radius `minor`; u around the ring (repeated), v around the tube.
Shape torus(Vec3 center, Vec3 axis, float major, float minor, int segments, int sides,
            int repeat_around);

// A flat regular polygon facing `normal`, mapped across with v growing towards
// `down` (the texture's top row at the top of the plate).
Shape polygon_plate(Vec3 center, Vec3 normal, Vec3 down, float apothem, int sides, int rings);

// Two unit vectors that complete `axis` to a right-handed frame.
void frame_around(Vec3 axis, Vec3* e1, Vec3* e2);

}  // namespace truck
