// The per-face pipeline: order by depth, near-plane clipping, projection,
// texture coordinates, filling.
#include <cmath>
#include <utility>

#include "render/demo_scene.h"
#include "render/draw_list.h"
#include "render/render_work.h"
#include "render/texture_bank.h"
#include "render/truncate.h"

namespace {

// The centre of the render target: (160, 100) on the show's screen.
double screen_centre_x() { return render_target.pitch / 2.0; }
double screen_centre_y() { return render_target.height / 2.0; }
// Texture coordinates become texel units (256 a repeat) with 6 fraction bits.
constexpr double texels_per_repeat = 256.0;
constexpr int32_t texel_fraction = 64;

int32_t texture_units(float c) {
    return truncate_to_int32(double(wrap_texture_coordinate(c)) * texels_per_repeat) *
           texel_fraction;
}

WorkingVertex working_vertex(const Vertex& vertex) {
    return {vertex.tpos.x, vertex.tpos.y, vertex.tpos.z, vertex.u, vertex.v};
}

void fill(const WorkingVertex& a, const WorkingVertex& b, const WorkingVertex& c,
          const Camera& camera, const Texture& texture) {
    ++render_work.triangles;
    fill_textured_triangle(project_vertex(a, camera), project_vertex(b, camera),
                           project_vertex(c, camera), texture);
}

}  // namespace

float wrap_texture_coordinate(float c) {
    // Taking off (or adding) 1.0 one step at a time, as the coordinate's
    // definition goes, never ends for large values, where a step no longer
    // changes a float. The result is the fraction instead, which the steps reach
    // exactly: every step but a last addition is exact, and that one rounds to a
    // float as the fraction does here. Whole numbers above 1 stop at 1.0.
    if (!std::isfinite(c)) return 0.0f;
    if (c >= 0.0f && c <= 1.0f) return c;
    const double fraction = double(c) - std::floor(double(c));
    return c > 1.0f && fraction == 0.0 ? 1.0f : static_cast<float>(fraction);
}

ScreenVertex project_vertex(const WorkingVertex& vertex, const Camera& camera) {
    ScreenVertex screen{};
    screen.x = truncate_to_int32(double(vertex.x) * camera.persp_x / vertex.z + screen_centre_x());
    screen.y = truncate_to_int32(screen_centre_y() - double(vertex.y) * camera.persp_y / vertex.z);
    screen.u = texture_units(vertex.u);
    screen.v = texture_units(vertex.v);
    return screen;
}

WorkingVertex clip_to_near_plane(const WorkingVertex& in, const WorkingVertex& out) {
    // Equal depths only happen with both corners on the plane; the crossing is
    // then anywhere on the edge, and `in` keeps the face finite.
    if (in.z == out.z) return in;
    const float r = static_cast<float>((near_plane - double(in.z)) / (double(out.z) - in.z));
    const auto along = [r](float a, float b) {
        return static_cast<float>(a + (double(b) - a) * r);
    };
    return {along(in.x, out.x), along(in.y, out.y), near_plane, along(in.u, out.u),
            along(in.v, out.v)};
}

void draw_face(Object* object, int32_t face) {
    if (active_camera == nullptr) return;
    const Camera& camera = *active_camera;
    const Face& f = object->faces[face];
    ++render_work.faces_drawn;
    WorkingVertex v1 = working_vertex(*f.pa);
    WorkingVertex v2 = working_vertex(*f.pb);
    WorkingVertex v3 = working_vertex(*f.pc);
    // Farthest first, by exactly these three steps: which of two equally deep
    // corners comes first decides how a face on the plane is cut.
    if (!(v1.z >= v3.z)) std::swap(v1, v3);
    if (!(v1.z >= v2.z)) std::swap(v1, v2);
    if (!(v2.z >= v3.z)) std::swap(v2, v3);
    const Texture& texture = object_texture(object);

    if (v1.z < near_plane) return;
    if (v3.z > near_plane) {
        fill(v1, v2, v3, camera, texture);
    } else if (v2.z >= near_plane) {
        const WorkingVertex n1 = clip_to_near_plane(v1, v3);
        const WorkingVertex n2 = clip_to_near_plane(v2, v3);
        fill(v1, n1, v2, camera, texture);
        fill(n2, n1, v2, camera, texture);
    } else {
        fill(v1, clip_to_near_plane(v1, v2), clip_to_near_plane(v1, v3), camera, texture);
    }
}
