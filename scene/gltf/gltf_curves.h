// scene/gltf/gltf_curves.h: animated properties sampled at frames of the
// export's range, and the samples a glTF sampler needs to reproduce them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace gltf_detail {

// One animated property: `width` numbers per sample. Row i is the value at the
// export's frame at[i] (ascending); between two rows the property moves as the
// reader's interpolation does (it was sampled at every frame there, or the
// engine's own curve is a straight line or a slerp there). A curve of one row
// is constant. The numbers are held in single precision, as they are written:
// a long animation's samples are read several times over, and half the bytes
// are half the memory traffic.
struct Curve {
    explicit Curve(int w = 0) : width(w) {}
    int width;
    std::vector<float> v;
    std::vector<uint32_t> at;
    void add(size_t frame, std::initializer_list<double> row) {
        for (double x : row) v.push_back(float(x));
        at.push_back(uint32_t(frame));
    }
    void reserve(size_t rows) {
        v.reserve(rows * width);
        at.reserve(rows);
    }
    const float* row(size_t i) const { return &v[i * width]; }
    size_t frames() const { return width ? v.size() / width : 0; }
};

// How a reader goes from one written sample to the next: LINEAR on numbers,
// LINEAR on a unit quaternion (which readers slerp), STEP.
enum class Interp { linear, slerp, step };

// The rows whose samples are written, the first and last among them; empty
// for a curve that is constant within `tol` (it is then the node's own value).
// A row is dropped when the reader's interpolation between the kept ones
// around it comes within `tol` of every row in between. `times` holds the time
// of each frame of the range.
std::vector<size_t> kept_samples(const Curve& c, const std::vector<double>& times, Interp interp,
                                 double tol);

}  // namespace gltf_detail
