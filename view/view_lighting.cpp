// Lighting a point: Lambert's diffuse and Blinn's highlight from each lamp,
// spot cones with a smooth edge, ambient and self-illumination.
#include "view/view_lighting.h"

#include <cmath>

#include "scene/vec3.h"

namespace {

// The head light of a scene without lights is a little weaker than full, so that
// faces seen head-on keep their diffuse colour.
constexpr float head_light = 0.82f;

using vec3::dot;
// scene/vec3.h's, for Vector also given as a braced list.
Vector unit(const Vector& v) { return vec3::unit(v); }

}  // namespace

void light_point(const ViewLights& lights, const SurfaceLook& look, const Vector& p,
                 const Vector& n, Color* colour, Color* highlight) {
    const Vector eye = unit({-p.x, -p.y, -p.z});
    Color diffuse{0, 0, 0}, specular{0, 0, 0};
    const bool shiny = look.strength > 0;
    auto add = [&](const Vector& to_light, const Color& c, float amount) {
        const float ndl = dot(n, to_light);
        if (ndl <= 0 || amount <= 0) return;
        diffuse.r += c.r * ndl * amount;
        diffuse.g += c.g * ndl * amount;
        diffuse.b += c.b * ndl * amount;
        if (!shiny) return;
        const float ndh =
            dot(n, unit({to_light.x + eye.x, to_light.y + eye.y, to_light.z + eye.z}));
        if (ndh <= 0) return;
        const float h = std::pow(ndh, look.exponent) * look.strength * amount;
        specular.r += c.r * h;
        specular.g += c.g * h;
        specular.b += c.b * h;
    };
    if (lights.head_light) add(eye, Color{head_light, head_light, head_light}, 1.0f);
    for (int32_t i = 0; i < lights.count; ++i) {
        const ViewLamp& lamp = lights.lamps[i];
        const Vector to_light =
            unit({lamp.position.x - p.x, lamp.position.y - p.y, lamp.position.z - p.z});
        float amount = 1.0f;
        if (lamp.spot) {
            // Full inside the hot spot, none outside the fall-off, a smooth step
            // between.
            const float cosine = -dot(to_light, lamp.axis);
            if (cosine <= lamp.cos_falloff) continue;
            if (cosine < lamp.cos_hotspot) {
                const float t = (cosine - lamp.cos_falloff) / (lamp.cos_hotspot - lamp.cos_falloff);
                amount = t * t * (3 - 2 * t);
            }
        }
        add(to_light, lamp.colour, amount);
    }
    const float si = look.self_illum;
    auto total = [si](float ambient, float lit) { return si + (1 - si) * (ambient + lit); };
    *colour = {look.base.r * total(lights.ambient.r, diffuse.r),
               look.base.g * total(lights.ambient.g, diffuse.g),
               look.base.b * total(lights.ambient.b, diffuse.b)};
    *highlight = {look.highlight.r * specular.r, look.highlight.g * specular.g,
                  look.highlight.b * specular.b};
}
