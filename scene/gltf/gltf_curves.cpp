// Reduces sampled curves to the samples a glTF reader needs.
#include "scene/gltf/gltf_curves.h"

#include <algorithm>
#include <cmath>

namespace gltf_detail {

namespace {

template <typename A, typename B>
double max_diff(const A* a, const B* b, int width) {
    double d = 0;
    for (int i = 0; i < width; ++i) d = std::max(d, std::fabs(double(a[i]) - double(b[i])));
    return d;
}

// Whether every row strictly between rows a and b lies on the interpolation
// between them, within `tol`. The slerp is weighed in single precision: its
// error (a few 1e-8) is far below any tolerance the export asks for.
bool segment_holds(const Curve& c, const std::vector<double>& times, size_t a, size_t b,
                   Interp interp, double tol) {
    const float* qa = c.row(a);
    const float* qb = c.row(b);
    const double ta = times[c.at[a]], per_time = 1 / (times[c.at[b]] - ta);
    float angle = 0, per_sin = 0;
    if (interp == Interp::slerp) {
        // Readers slerp the short way; a segment past a quarter turn of the
        // quaternion (half a turn of the object) is kept in shorter pieces.
        double dot = 0;
        for (int i = 0; i < 4; ++i) dot += double(qa[i]) * double(qb[i]);
        if (dot < 0.7) return false;
        // The arc is the same for every row in between: measured once.
        if (dot < 0.9999999) {
            angle = std::acos(float(std::min(dot, 1.0)));
            per_sin = 1 / std::sin(angle);
        }
    }
    double mid[8];
    for (size_t j = a + 1; j < b; ++j) {
        const double t = (times[c.at[j]] - ta) * per_time;
        if (interp == Interp::slerp) {
            double wa = 1 - t, wb = t;
            if (per_sin != 0) {
                wa = std::sin(float(1 - t) * angle) * per_sin;
                wb = std::sin(float(t) * angle) * per_sin;
            }
            for (int i = 0; i < 4; ++i) mid[i] = wa * qa[i] + wb * qb[i];
        } else {
            for (int i = 0; i < c.width; ++i) mid[i] = qa[i] + (double(qb[i]) - qa[i]) * t;
        }
        if (max_diff(mid, c.row(j), c.width) > tol) return false;
    }
    return true;
}

// The furthest row b after `a` (up to `last`) for which the segment a..b holds:
// doubling the step while it holds, then halving back between the last length
// that held and the first that did not. Each trial costs the rows it spans, so
// a long segment costs its length times a logarithm rather than its square.
size_t furthest(const Curve& c, const std::vector<double>& times, size_t a, size_t last,
                Interp interp, double tol) {
    size_t good = a + 1, step = 2;
    size_t bad = last + 1;
    while (a + step <= last) {
        if (!segment_holds(c, times, a, a + step, interp, tol)) {
            bad = a + step;
            break;
        }
        good = a + step;
        step *= 2;
    }
    if (bad == last + 1 && good < last) {
        if (segment_holds(c, times, a, last, interp, tol)) return last;
        bad = last;
    }
    while (bad - good > 1) {
        size_t mid = good + (bad - good) / 2;
        if (segment_holds(c, times, a, mid, interp, tol))
            good = mid;
        else
            bad = mid;
    }
    return good;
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
    for (size_t a = 0; a + 1 < n;) {
        a = furthest(c, times, a, n - 1, interp, tol);
        kept.push_back(a);
    }
    return kept;
}

}  // namespace gltf_detail
