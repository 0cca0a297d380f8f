// Operations on coverage and height masks.
#include "tools/art/mask.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace art {

namespace {

// One box pass of width 2r+1 along a line of n samples spaced `stride` apart.
template <typename T>
void box_line(T* data, int n, int stride, int r, Edge edge, std::vector<T>& tmp) {
    // Results go to tmp first because the sliding window still has to subtract original samples
    // behind the current position.
    tmp.assign(static_cast<size_t>(n), T{});
    auto sample = [&](int i) -> T {
        // The remainder of a negative index is negative in C++, hence the second step: -2 in a
        // line of 5 becomes 3.
        if (edge == Edge::wrap) return data[static_cast<size_t>(((i % n) + n) % n) * stride];
        if (i < 0 || i >= n) return T{};
        return data[static_cast<size_t>(i) * stride];
    };
    T sum{};
    // The window is summed in full once, then slid by one sample per step, so the cost per pixel
    // does not grow with r.
    for (int i = -r; i <= r; ++i) sum = sum + sample(i);
    float k = 1.0f / static_cast<float>(2 * r + 1);
    for (int i = 0; i < n; ++i) {
        tmp[static_cast<size_t>(i)] = sum * k;
        sum = sum + sample(i + r + 1) - sample(i - r);
    }
    for (int i = 0; i < n; ++i) data[static_cast<size_t>(i) * stride] = tmp[static_cast<size_t>(i)];
}

// Three box passes whose widths add up to the variance of the wanted gaussian.
template <typename T>
void blur_in_place(std::vector<T>& data, int w, int h, float radius, Edge edge) {
    // A radius of 1.2 gives r = 1, a box three pixels wide; below about 0.85 it rounds to 0 and
    // the data stays unchanged.
    int r = std::max(0, static_cast<int>(std::lround(radius / 1.7f)));
    if (r == 0) return;
    std::vector<T> tmp;
    for (int pass = 0; pass < 3; ++pass) {
        // Rows are contiguous (stride 1) and columns step by the width, so one line routine serves
        // both directions.
        for (int y = 0; y < h; ++y) box_line(&data[static_cast<size_t>(y) * w], w, 1, r, edge, tmp);
        for (int x = 0; x < w; ++x) box_line(&data[static_cast<size_t>(x)], h, w, r, edge, tmp);
    }
}

// The squared distance transform of one line: the lower envelope of the
// parabolas rooted at the finite samples. Infinite samples (no seed) take no
// part, which keeps the intersections free of inf - inf.
void edt_line(const float* f, float* d, int n, std::vector<int>& v, std::vector<double>& z) {
    const double inf = std::numeric_limits<double>::infinity();
    v.assign(static_cast<size_t>(n), 0);
    z.assign(static_cast<size_t>(n) + 1, 0.0);
    // The position where parabola q drops below parabola p, for p < q. With zero samples at 0 and
    // 4 it is 16 / 8 = 2.
    auto meet = [&](int p, int q) {
        return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * (q - p));
    };
    // k indexes the last parabola of the envelope: v holds the roots, and parabola k is lowest
    // from z[k] to z[k + 1].
    int k = -1;
    for (int q = 0; q < n; ++q) {
        if (std::isinf(f[q])) continue;
        double s = -inf;
        while (k >= 0) {
            s = meet(v[static_cast<size_t>(k)], q);
            // If the new parabola takes over at or before the last one's own start, that one is
            // nowhere the lowest and is dropped. The first start is -inf, so the bottom entry
            // survives.
            if (s > z[static_cast<size_t>(k)]) break;
            --k;
        }
        ++k;
        v[static_cast<size_t>(k)] = q;
        z[static_cast<size_t>(k)] = k == 0 ? -inf : s;
        // The infinite end stops the search in the read-out loop below at the last parabola.
        z[static_cast<size_t>(k) + 1] = inf;
    }
    // No finite sample means no seed on this line; it stays infinite so that the next pass ignores
    // it.
    if (k < 0) {
        std::fill(d, d + n, std::numeric_limits<float>::infinity());
        return;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[static_cast<size_t>(k) + 1] < q) ++k;
        int p = v[static_cast<size_t>(k)];
        // Zero samples at 0 and 4 in a line of five give 0, 1, 4, 1, 0.
        d[q] = static_cast<float>((double(q) - p) * (double(q) - p) + f[p]);
    }
}

// Distance from every pixel to the nearest pixel where `seed` holds.
template <typename Pred>
Mask distance_to(const Mask& m, Pred seed) {
    const float inf = std::numeric_limits<float>::infinity();
    int w = m.width, h = m.height;
    std::vector<float> grid(m.v.size());
    for (size_t i = 0; i < grid.size(); ++i) grid[i] = seed(m.v[i]) ? 0.0f : inf;
    std::vector<int> v;
    std::vector<double> z;
    std::vector<float> line(static_cast<size_t>(std::max(w, h))), out(line.size());
    // Columns first: each cell then holds the squared distance to the nearest seed in its own
    // column, or infinity if there is none.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            line[static_cast<size_t>(y)] = grid[static_cast<size_t>(y) * w + x];
        edt_line(line.data(), out.data(), h, v, z);
        for (int y = 0; y < h; ++y)
            grid[static_cast<size_t>(y) * w + x] = out[static_cast<size_t>(y)];
    }
    // The row pass adds the squared horizontal offset: a seed 3 across and 4 down gives 9 + 16 =
    // 25, a distance of 5.
    for (int y = 0; y < h; ++y) {
        float* row = &grid[static_cast<size_t>(y) * w];
        edt_line(row, out.data(), w, v, z);
        // out is sized for the longer side, so just its first w values belong to this row.
        std::copy(out.begin(), out.begin() + w, row);
    }
    Mask d(w, h);
    // A canvas without any seed pixel is "far away" everywhere, not infinite,
    // so that later arithmetic on the distances stays finite.
    float far = static_cast<float>(w + h);
    for (size_t i = 0; i < grid.size(); ++i) d.v[i] = grid[i] == inf ? far : std::sqrt(grid[i]);
    return d;
}

// Applies f pixel by pixel; b is read by a's index and must have the same size.
template <typename F>
Mask combine(const Mask& a, const Mask& b, F f) {
    Mask out(a.width, a.height);
    for (size_t i = 0; i < a.v.size(); ++i) out.v[i] = f(a.v[i], b.v[i]);
    return out;
}

}  // namespace

Mask blur(const Mask& m, float radius, Edge edge) {
    Mask out = m;
    blur_in_place(out.v, out.width, out.height, radius, edge);
    return out;
}

Image blur(const Image& img, float radius, Edge edge) {
    Image out = img;
    blur_in_place(out.px, out.width, out.height, radius, edge);
    return out;
}

// Pixels under half coverage are the seeds and get 0; a shape pixel right beside one gets 1. The
// canvas border does not count as an edge.
Mask distance_inside(const Mask& shape) {
    return distance_to(shape, [](float c) { return c < 0.5f; });
}

Mask distance_outside(const Mask& shape) {
    return distance_to(shape, [](float c) { return c >= 0.5f; });
}

// The half pixel gives the grown edge a soft step: at radius 2, distance 1 yields 1, distance 2
// yields 0.5 and distance 3 yields 0. The maximum with the shape keeps its own coverage from being
// lowered.
Mask grow(const Mask& shape, float radius) {
    Mask d = distance_outside(shape);
    Mask out(shape.width, shape.height);
    for (size_t i = 0; i < d.v.size(); ++i)
        out.v[i] = std::max(shape.v[i], clamp01(radius + 0.5f - d.v[i]));
    return out;
}

// Each pixel reads from its source position, so positive offsets move right and down, and what
// enters from outside is empty.
Mask shifted(const Mask& m, int dx, int dy) {
    Mask out(m.width, m.height);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) out.at(x, y) = m.get(x - dx, y - dy);
    return out;
}

Mask operator*(const Mask& a, const Mask& b) {
    return combine(a, b, [](float x, float y) { return x * y; });
}

// Clamped at 0, so cutting one mask out of another leaves no negative coverage.
Mask operator-(const Mask& a, const Mask& b) {
    return combine(a, b, [](float x, float y) { return std::max(0.0f, x - y); });
}

Mask max(const Mask& a, const Mask& b) {
    return combine(a, b, [](float x, float y) { return std::max(x, y); });
}

// The result is not clamped, so a factor above 1 can push values past 1.
Mask scaled(const Mask& m, float k) {
    Mask out = m;
    for (float& v : out.v) v *= k;
    return out;
}

}  // namespace art
