// scene/gltf/gltf_curves.h: animated properties sampled at every frame, and the
// samples a glTF sampler needs to reproduce them.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace gltf_detail {

// One animated property: `width` numbers per frame.
struct Curve {
    explicit Curve(int w = 0) : width(w) {}
    int width;
    std::vector<double> v;
    void add(std::initializer_list<double> row) { v.insert(v.end(), row); }
    const double* row(size_t i) const { return &v[i * width]; }
    size_t frames() const { return width ? v.size() / width : 0; }
};

// How a reader goes from one written sample to the next: LINEAR on numbers,
// LINEAR on a unit quaternion (which readers slerp), STEP.
enum class Interp { linear, slerp, step };

// The frames whose samples are written, the first and last among them; empty
// for a curve that is constant within `tol` (it is then the node's own value).
// A sample is dropped when the reader's interpolation between the kept ones
// around it comes within `tol` of every sample in between. `times` holds each
// frame's time.
std::vector<size_t> kept_samples(const Curve& c, const std::vector<double>& times, Interp interp,
                                 double tol);

}  // namespace gltf_detail
