// Reduces sampled curves to the samples a glTF reader needs.
#include "scene/gltf/gltf_curves.h"

#include <algorithm>
#include <cmath>

namespace gltf_detail {

namespace {

double max_diff(const double* a, const double* b, int width) {
    double d = 0;
    for (int i = 0; i < width; ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

void slerp(const double* a, const double* b, double t, double* out) {
    double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    double wa = 1 - t, wb = t;
    if (dot < 0.9999999) {
        double angle = std::acos(std::clamp(dot, -1.0, 1.0));
        double s = std::sin(angle);
        wa = std::sin((1 - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * b[i];
}

// Whether every sample strictly between frames a and b lies on the
// interpolation between them, within `tol`.
bool segment_holds(const Curve& c, const std::vector<double>& times, size_t a, size_t b,
                   Interp interp, double tol) {
    const double* qa = c.row(a);
    const double* qb = c.row(b);
    if (interp == Interp::slerp) {
        // Readers slerp the short way; a segment past a quarter turn of the
        // quaternion (half a turn of the object) is kept in shorter pieces.
        double dot = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
        if (dot < 0.7) return false;
    }
    double mid[8];
    for (size_t j = a + 1; j < b; ++j) {
        double t = (times[j] - times[a]) / (times[b] - times[a]);
        if (interp == Interp::slerp)
            slerp(qa, qb, t, mid);
        else
            for (int i = 0; i < c.width; ++i) mid[i] = qa[i] + (qb[i] - qa[i]) * t;
        if (max_diff(mid, c.row(j), c.width) > tol) return false;
    }
    return true;
}

}  // namespace

std::vector<size_t> kept_samples(const Curve& c, const std::vector<double>& times, Interp interp,
                                 double tol) {
    const size_t n = c.frames();
    bool constant = true;
    for (size_t i = 1; i < n && constant; ++i)
        constant = max_diff(c.row(i), c.row(0), c.width) <= (interp == Interp::step ? 0 : tol);
    if (constant) return {};
    std::vector<size_t> kept{0};
    if (interp == Interp::step) {
        for (size_t i = 1; i < n; ++i)
            if (max_diff(c.row(i), c.row(i - 1), c.width) != 0) kept.push_back(i);
        return kept;
    }
    size_t a = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        if (!segment_holds(c, times, a, i + 1, interp, tol)) {
            kept.push_back(i);
            a = i;
        }
    }
    kept.push_back(n - 1);
    return kept;
}

}  // namespace gltf_detail
