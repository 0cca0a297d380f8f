// Converts the engine's points, rotations and fields of view to glTF's axes.
#include "scene/gltf/gltf_axes.h"

#include <algorithm>
#include <cmath>

#include "scene/quaternion.h"

namespace gltf_detail {

namespace {

Q normalized(const Q& q) {
    double l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return l > 0 ? Q{q.x / l, q.y / l, q.z / l, q.w / l} : Q{0, 0, 0, 1};
}

// The unit quaternion of a rotation matrix whose columns are the images of the
// axes (m[row][column]).
Q quat_of(const double m[3][3]) {
    const double trace = m[0][0] + m[1][1] + m[2][2];
    Q q;
    if (trace > 0) {
        double s = std::sqrt(trace + 1.0) * 2;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, s / 4};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;
        q = {s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;
        q = {(m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4, (m[1][0] - m[0][1]) / s};
    }
    return normalized(q);
}

// The rotation whose columns are the three axes.
Q quat_of_axes(const D3& x, const D3& y, const D3& z) {
    const double m[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    return quat_of(m);
}

}  // namespace

D3 point_to_gltf(const Vector& v) { return {v.x, v.y, -double(v.z)}; }

Q same_side(const Q& q, const double* p) {
    if (q.x * p[0] + q.y * p[1] + q.z * p[2] + q.w * p[3] < 0) return {-q.x, -q.y, -q.z, -q.w};
    return q;
}

// The engine's matrix R becomes C R C with C = diag(1, 1, -1).
Q object_rotation(const Quaternion& rotate) {
    Matrix r;
    quat_to_matrix(&rotate, &r);
    const double sign[3] = {1, 1, -1};
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = sign[i] * sign[j] * r.m[i][j];
    return quat_of(m);
}

Q camera_rotation(const Matrix& view) {
    D3 right = unit(point_to_gltf({view.m[0][0], view.m[0][1], view.m[0][2]}));
    D3 up = unit(point_to_gltf({view.m[1][0], view.m[1][1], view.m[1][2]}));
    D3 forward = unit(point_to_gltf({view.m[2][0], view.m[2][1], view.m[2][2]}));
    return quat_of_axes(right, up, {-forward.x, -forward.y, -forward.z});
}

// Any roll about the light's axis looks the same, so the other axes only need
// to be perpendicular.
Q spot_rotation(const D3& direction) {
    D3 back = unit({-direction.x, -direction.y, -direction.z});
    if (length(back) == 0) return {0, 0, 0, 1};
    D3 helper = std::fabs(back.y) < 0.9 ? D3{0, 1, 0} : D3{1, 0, 0};
    D3 x = unit(cross(helper, back));
    D3 y = cross(back, x);
    return quat_of_axes(x, y, back);
}

double vertical_fov(double fov_degrees, double aspect) {
    double half = std::clamp(fov_degrees, 1e-3, 179.999) * pi_d / 360.0;
    double y = 2 * std::atan(std::tan(half) / aspect);
    return std::clamp(y, 1e-6, pi_d - 1e-6);
}

}  // namespace gltf_detail
