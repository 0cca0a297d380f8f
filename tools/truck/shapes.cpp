// Tessellated primitives with mapping coordinates.
#include "tools/truck/shapes.h"

#include <cmath>

namespace truck {

namespace {

constexpr float pi = 3.14159265358979f;

// Texture coordinates keep half a texel from the texture's edges: a corner at
// exactly 1.0 would address the column past the last one, which wraps to the
// first.
float inset(float f) { return (0.5f + 255.0f * f) / 256.0f; }

bool degenerate(Vec3 a, Vec3 b, Vec3 c) { return length(cross(b - a, c - a)) < 1e-6f; }

void add_cells(Shape& shape, int base, int cols, int rows, bool flip) {
    auto index = [&](int i, int j) { return base + j * (cols + 1) + i; };
    auto add = [&](int a, int b, int c) {
        const auto& v = shape.vertices;
        if (degenerate(v[a], v[b], v[c])) return;
        if (flip) std::swap(b, c);
        shape.faces.push_back(
            {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c), 7});
    };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            add(index(i, j), index(i + 1, j), index(i + 1, j + 1));
            add(index(i, j), index(i + 1, j + 1), index(i, j + 1));
        }
}

}  // namespace

void Shape::append(const Shape& other) {
    uint16_t base = static_cast<uint16_t>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    uv.insert(uv.end(), other.uv.begin(), other.uv.end());
    for (writer3ds::Face f : other.faces) {
        f.a = static_cast<uint16_t>(f.a + base);
        f.b = static_cast<uint16_t>(f.b + base);
        f.c = static_cast<uint16_t>(f.c + base);
        faces.push_back(f);
    }
}

Shape surface(int cells_s, int cells_t, int repeat_s, int repeat_t, const SurfaceFn& at,
              bool flip) {
    Shape shape;
    int cs = cells_s / repeat_s, ct = cells_t / repeat_t;
    for (int bt = 0; bt < repeat_t; ++bt)
        for (int bs = 0; bs < repeat_s; ++bs) {
            int base = static_cast<int>(shape.vertices.size());
            for (int j = 0; j <= ct; ++j)
                for (int i = 0; i <= cs; ++i) {
                    float s = static_cast<float>(bs * cs + i) / cells_s;
                    float t = static_cast<float>(bt * ct + j) / cells_t;
                    shape.vertices.push_back(at(s, t));
                    shape.uv.push_back(
                        {inset(static_cast<float>(i) / cs), inset(static_cast<float>(j) / ct)});
                }
            add_cells(shape, base, cs, ct, flip);
        }
    return shape;
}

Shape surface_mapped(int cells_s, int cells_t, const SurfaceFn& at, const MappingFn& map,
                     bool flip) {
    Shape shape;
    for (int j = 0; j <= cells_t; ++j)
        for (int i = 0; i <= cells_s; ++i) {
            float s = static_cast<float>(i) / cells_s, t = static_cast<float>(j) / cells_t;
            shape.vertices.push_back(at(s, t));
            auto uv = map(s, t);
            shape.uv.push_back({inset(uv[0]), inset(uv[1])});
        }
    add_cells(shape, 0, cells_s, cells_t, flip);
    return shape;
}

Shape patch(Vec3 origin, Vec3 du, Vec3 dv, int cells_u, int cells_v, int repeat_u, int repeat_v) {
    return surface(cells_u, cells_v, repeat_u, repeat_v,
                   [=](float s, float t) { return origin + du * s + dv * t; });
}

Shape box(Vec3 lo, Vec3 hi, float cell) {
    Vec3 size = hi - lo;
    auto cells = [cell](float extent) {
        return std::max(1, static_cast<int>(std::lround(std::fabs(extent) / cell)));
    };
    Vec3 dx{size.x, 0, 0}, dy{0, size.y, 0}, dz{0, 0, size.z};
    int nx = cells(size.x), ny = cells(size.y), nz = cells(size.z);
    Shape shape;
    // Each side spanned so that its winding faces outwards (du × dv outwards).
    shape.append(patch(lo, dy, dx, ny, nx));                 // bottom
    shape.append(patch(lo + dz, dx, dy, nx, ny));            // top
    shape.append(patch(lo, dx, dz, nx, nz));                 // y = lo
    shape.append(patch(lo + dy + dx, dx * -1, dz, nx, nz));  // y = hi
    shape.append(patch(lo + dy, dy * -1, dz, ny, nz));       // x = lo
    shape.append(patch(lo + dx, dy, dz, ny, nz));            // x = hi
    return shape;
}

void frame_around(Vec3 axis, Vec3* e1, Vec3* e2) {
    Vec3 n = normalized(axis);
    // Any direction not along the axis will do; the one picked keeps
    // vertical axes' seams on the same side.
    Vec3 across = std::fabs(n.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    *e1 = normalized(cross(across, n));
    *e2 = cross(n, *e1);
}

Shape cylinder(Vec3 base, Vec3 top, float radius, int segments, int rings, bool caps,
               int repeat_around) {
    Vec3 axis = top - base, e1, e2;
    frame_around(axis, &e1, &e2);
    auto ring = [=](float s) {
        float a = 2 * pi * s;
        return e1 * (radius * std::cos(a)) + e2 * (radius * std::sin(a));
    };
    Shape shape = surface(segments, rings, repeat_around, 1,
                          [=](float s, float t) { return base + axis * t + ring(s); });
    if (!caps) return shape;
    auto disc_map = [=](bool mirror) {
        return [=](float s, float t) -> std::array<float, 2> {
            float a = 2 * pi * s, r = 0.5f * (1 - t);
            float c = std::cos(a) * r, d = std::sin(a) * r;
            return {0.5f + (mirror ? -c : c), 0.5f - d};
        };
    };
    auto disc = [=](Vec3 center) {
        return [=](float s, float t) { return center + ring(s) * (1 - t); };
    };
    shape.append(surface_mapped(segments, 2, disc(top), disc_map(false)));
    shape.append(surface_mapped(segments, 2, disc(base), disc_map(true), true));
    return shape;
}

Shape cone(Vec3 base, Vec3 top, float radius, int segments, int rings) {
    Vec3 axis = top - base, e1, e2;
    frame_around(axis, &e1, &e2);
    return surface(segments, rings, 1, 1, [=](float s, float t) {
        float a = 2 * pi * s, r = radius * (1 - t);
        return base + axis * t + e1 * (r * std::cos(a)) + e2 * (r * std::sin(a));
    });
}

Shape torus(Vec3 center, Vec3 axis, float major, float minor, int segments, int sides,
            int repeat_around) {
    Vec3 n = normalized(axis), e1, e2;
    frame_around(n, &e1, &e2);
    return surface(segments, sides, repeat_around, 1, [=](float s, float t) {
        float a = 2 * pi * s, b = 2 * pi * t;
        Vec3 radial = e1 * std::cos(a) + e2 * std::sin(a);
        return center + radial * (major + minor * std::cos(b)) + n * (minor * std::sin(b));
    });
}

Shape polygon_plate(Vec3 center, Vec3 normal, Vec3 down, float apothem, int sides, int rings) {
    Vec3 n = normalized(normal), d = normalized(down);
    Vec3 right = cross(d, n);  // so that (right, -down) runs counter-clockwise seen from n
    float edge_angle = 2 * pi / sides;
    // Radius of the polygon's outline at angle a, its edges centred on the
    // angles k * edge_angle (a flat top for eight sides, like a stop sign).
    auto outline = [=](float a) {
        float rel = std::fmod(a + edge_angle / 2, edge_angle) - edge_angle / 2;
        return apothem / std::cos(rel);
    };
    auto at = [=](float s, float t) {
        float a = 2 * pi * s, r = outline(a) * (1 - t);
        return center + right * (r * std::cos(a)) + d * (-r * std::sin(a));
    };
    auto map = [=](float s, float t) -> std::array<float, 2> {
        float a = 2 * pi * s, r = outline(a) * (1 - t) / (2 * apothem);
        // u runs against `right`: the engine exchanges y and z of the file's
        // points, which mirrors the scene, so the texture is laid on mirrored
        // to read the right way round in the show.
        return {0.5f - r * std::cos(a), 0.5f - r * std::sin(a)};
    };
    return surface_mapped(sides * 2, rings, at, map);
}

}  // namespace truck
