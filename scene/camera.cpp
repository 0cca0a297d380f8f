// scene/camera.cpp: a camera's view matrix and perspective factors.
#include <cmath>
#include "scene/update.h"
#include "scene/vecmath.h"

namespace {

// The engine's pi and its degree factors: the field of view goes through the
// single-precision 1/180, the roll through the double one.
constexpr double pi = 3.14159265359;
constexpr float degree_f = 0.0055555557f;
constexpr double degree = 0.005555555555555555;

float sin_f(double a) { return static_cast<float>(std::sin(a)); }
float cos_f(double a) { return static_cast<float>(std::cos(a)); }

}  // namespace

void camera_update(Camera* camera) {
    Vector n, d;
    vec_negate(&camera->position, &n);
    vec_sub(&camera->target, &camera->position, &d);
    // A camera looking at its own position has no direction: the length then
    // counts as 1, and yaw and pitch come out 0.
    float len = vec_length(&d);

    float tf =
        static_cast<float>(std::tan(static_cast<double>(camera->fov * 0.5f * degree_f) * pi));
    camera->persp_x = camera->width * 0.5f / tf;
    camera->persp_y = camera->height * 0.5f / camera->aspect / tf;

    float yaw = -static_cast<float>(std::atan2(static_cast<double>(d.x), static_cast<double>(d.z)));
    float pitch = static_cast<float>(std::asin(static_cast<double>(d.y / len)));
    double roll = -camera->roll * pi * degree;
    float sy = sin_f(yaw), cy = cos_f(yaw);
    float sp = sin_f(pitch), cp = cos_f(pitch);
    float sr = sin_f(roll), cr = cos_f(roll);

    Matrix m = {{{sy * sp * sr + cy * cr, cp * sr, sy * cr - cy * sp * sr, 0.0f},
                 {sy * sp * cr - cy * sr, cp * cr, -cy * sp * cr - sy * sr, 0.0f},
                 {-sy * cp, sp, cy * cp, 0.0f}}};
    mat_pretrans(&n, &m, &camera->matrix);
}
