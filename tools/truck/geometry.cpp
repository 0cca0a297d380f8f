// The 3D arithmetic the truck scene is built with, in the 3DS file's axes.
#include "tools/truck/geometry.h"

namespace truck {

Rotation rotation_about(Vec3 axis, float angle) {
    float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    float x = axis.x, y = axis.y, z = axis.z;
    Rotation r;
    r.x = {t * x * x + c, t * x * y + s * z, t * x * z - s * y};
    r.y = {t * x * y - s * z, t * y * y + c, t * y * z + s * x};
    r.z = {t * x * z + s * y, t * y * z - s * x, t * z * z + c};
    return r;
}

}  // namespace truck
