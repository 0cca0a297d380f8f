// The triangle fillers: one set-up and edge walker, three ways of writing a span.
#include "render/raster.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "render/render_work.h"

EdgeState edge_state;
RenderWork render_work;
RenderTarget render_target{};

void render_into(uint8_t* buffer, int32_t width, int32_t height) {
    render_target = {buffer, width, width - 1, height - 1, height};
}

namespace {

// The walker's arithmetic is 32-bit two's complement that wraps on overflow, as
// the registers it was designed for do; extreme coordinates make it wrap, and the
// clipping below is what keeps the writes inside the frame buffer then. Signed
// overflow is undefined in C++, so every operation that may wrap goes through
// unsigned arithmetic.
int32_t add32(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) + uint32_t(b)); }
int32_t sub32(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) - uint32_t(b)); }
int32_t mul32(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) * uint32_t(b)); }
// Truncating division; the one quotient that does not fit, INT32_MIN / -1, wraps
// like the others instead of trapping.
int32_t div32(int32_t a, int32_t b) { return b == -1 ? sub32(0, a) : a / b; }

constexpr int32_t one_16 = 65536;   // 1.0 in 16.16
constexpr int32_t texel_16 = 1024;  // texel units times 64, times 1024: 16.16 texels
// Below 1/16 pixel the gradients would grow without bound: the width used for
// them is at least this (16.16), on either side.
constexpr int32_t min_width = 4096;

// The filler's own copies of its corners, P, Q and R after sorting; the chains of
// edge_state point at them.
ScreenVertex corners[3];
ScreenVertex& P = corners[0];
ScreenVertex& Q = corners[1];
ScreenVertex& R = corners[2];

// What a filler carries down its left edge besides x.
enum class Carry { nothing, texture, intensity };

// The gouraud filler's per-vertex value: the palette index with 6 fraction bits,
// so that it scales into 16.16 like the texture coordinates.
int32_t intensity_64(const ScreenVertex& v) { return mul32(v.intensity, 64); }

// Rows of an edge inside the target, and rows skipped above row 0.
struct EdgeExtent {
    int32_t dy;
    int32_t skip;
    int32_t rows;
};

EdgeExtent edge_extent(const ScreenVertex& upper, const ScreenVertex& lower) {
    const int32_t dy = sub32(lower.y, upper.y);
    if (!edge_state.vertical_clip) return {dy, 0, dy};
    const int32_t last_row = render_target.last_row;
    const int32_t skip = upper.y < 0 ? sub32(0, upper.y) : 0;
    const int32_t below = lower.y > last_row ? sub32(lower.y, last_row) : 0;
    return {dy, skip, sub32(sub32(dy, skip), below)};
}

// Step per row and start value of a quantity running from `top` to `bottom` down
// the edge, in 16.16 by `scale`; the start is advanced past the skipped rows.
void edge_stepper(int32_t top, int32_t bottom, int32_t scale, const EdgeExtent& edge,
                  int32_t* value, int32_t* step) {
    *step = div32(mul32(sub32(bottom, top), scale), edge.dy);
    *value = add32(mul32(top, scale), mul32(edge.skip, *step));
}

bool setup_left_edge(Carry carry) {
    EdgeState& s = edge_state;
    const ScreenVertex& upper = *s.left_chain[s.left_index];
    const ScreenVertex& lower = *s.left_chain[s.left_index - 1];
    const EdgeExtent edge = edge_extent(upper, lower);
    s.left_rows = edge.rows;
    if (edge.rows <= 0) return false;
    edge_stepper(upper.x, lower.x, one_16, edge, &s.left_x, &s.left_x_step);
    if (carry == Carry::texture) {
        edge_stepper(upper.u, lower.u, texel_16, edge, &s.left_u, &s.left_u_step);
        edge_stepper(upper.v, lower.v, texel_16, edge, &s.left_v, &s.left_v_step);
    } else if (carry == Carry::intensity) {
        edge_stepper(intensity_64(upper), intensity_64(lower), texel_16, edge, &s.left_intensity,
                     &s.left_intensity_step);
    }
    return true;
}

bool setup_right_edge() {
    EdgeState& s = edge_state;
    const ScreenVertex& upper = *s.right_chain[s.right_index];
    const ScreenVertex& lower = *s.right_chain[s.right_index - 1];
    const EdgeExtent edge = edge_extent(upper, lower);
    s.right_rows = edge.rows;
    if (edge.rows <= 0) return false;
    edge_stepper(upper.x, lower.x, one_16, edge, &s.right_x, &s.right_x_step);
    return true;
}

void step_left_edge(Carry carry) {
    EdgeState& s = edge_state;
    s.left_x = add32(s.left_x, s.left_x_step);
    if (carry == Carry::texture) {
        s.left_u = add32(s.left_u, s.left_u_step);
        s.left_v = add32(s.left_v, s.left_v_step);
    } else if (carry == Carry::intensity) {
        s.left_intensity = add32(s.left_intensity, s.left_intensity_step);
    }
}

// The long edge P-R is one chain, P-Q-R the other; `long_left` says which side
// the long edge is on. The long edge is set up first; the other chain starts at
// its second edge when the first has no rows (a flat top, or clipped away).
bool setup_chains(bool long_left, Carry carry) {
    EdgeState& s = edge_state;
    const ScreenVertex* long_chain[3] = {&R, &P, nullptr};
    const ScreenVertex* short_chain[3] = {&R, &Q, &P};
    std::memcpy(s.left_chain, long_left ? long_chain : short_chain, sizeof s.left_chain);
    std::memcpy(s.right_chain, long_left ? short_chain : long_chain, sizeof s.right_chain);
    s.left_index = long_left ? 1 : 2;
    s.right_index = long_left ? 2 : 1;
    if (long_left) {
        if (!setup_left_edge(carry)) return false;
        if (setup_right_edge()) return true;
        --s.right_index;
        return setup_right_edge();
    }
    if (!setup_right_edge()) return false;
    if (setup_left_edge(carry)) return true;
    --s.left_index;
    return setup_left_edge(carry);
}

// Change of a per-vertex value per pixel across the triangle, 16.16, from the
// widest row: the value's distance between the middle vertex and the long edge,
// over the width `w` there. The numerator is widened to 64 bits so that the
// scaling by 1024 cannot overflow.
int32_t gradient(int32_t p, int32_t q, int32_t r, int32_t t, int32_t w) {
    const int32_t across = add32(mul32(sub32(p, q), one_16), mul32(t, sub32(r, p)));
    return static_cast<int32_t>(int64_t{across} * texel_16 / w);
}

struct TexturedSpan {
    static constexpr Carry carry = Carry::texture;
    const uint8_t* texels;
    int32_t du = 0;
    int32_t dv = 0;

    void gradients(int32_t t, int32_t w) {
        du = gradient(P.u, Q.u, R.u, t, w);
        dv = gradient(P.v, Q.v, R.v, t, w);
    }
    void draw(uint8_t* dest, int32_t n, int32_t skip) const {
        uint32_t u = uint32_t(edge_state.left_u) + uint32_t(skip) * uint32_t(du);
        uint32_t v = uint32_t(edge_state.left_v) + uint32_t(skip) * uint32_t(dv);
        for (const uint8_t* end = dest + n; dest != end; ++dest) {
            // Row (v >> 16) & 255 times 256 plus column (u >> 16) & 255: masking
            // instead of range checks makes the texture repeat.
            *dest = texels[((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu)];
            u += uint32_t(du);
            v += uint32_t(dv);
        }
    }
};

struct FlatSpan {
    static constexpr Carry carry = Carry::nothing;
    uint8_t colour;

    void gradients(int32_t, int32_t) {}
    void draw(uint8_t* dest, int32_t n, int32_t) const { std::memset(dest, colour, size_t(n)); }
};

struct GouraudSpan {
    static constexpr Carry carry = Carry::intensity;
    int32_t di = 0;

    void gradients(int32_t t, int32_t w) {
        di = gradient(intensity_64(P), intensity_64(Q), intensity_64(R), t, w);
    }
    void draw(uint8_t* dest, int32_t n, int32_t skip) const {
        uint32_t i = uint32_t(edge_state.left_intensity) + uint32_t(skip) * uint32_t(di);
        for (const uint8_t* end = dest + n; dest != end; ++dest) {
            *dest = static_cast<uint8_t>(i >> 16);
            i += uint32_t(di);
        }
    }
};

template <class Span>
void walk_rows(const Span& span, int32_t y) {
    EdgeState& s = edge_state;
    const RenderTarget& target = render_target;
    for (;;) {
        // Both ends come from a shift by 16, so the width cannot overflow.
        int32_t xl = s.left_x >> 16;
        const int32_t xr = s.right_x >> 16;
        int32_t n = xr - xl;
        int32_t skip = 0;
        if (s.horizontal_clip) {
            if (xr > target.last_col) n = target.last_col - xl;
            if (xl < 0) {
                skip = -xl;
                xl = 0;
            }
            n -= skip;
        }
        if (n > 0) {
            span.draw(target.buffer + y * target.pitch + xl, n, skip);
            render_work.pixels += n;
        }
        ++render_work.rows;
        ++y;

        if (--s.left_rows == 0) {
            if (--s.left_index <= 0 || !setup_left_edge(Span::carry)) return;
        } else {
            step_left_edge(Span::carry);
        }
        if (--s.right_rows == 0) {
            if (--s.right_index <= 0 || !setup_right_edge()) return;
        } else {
            s.right_x = add32(s.right_x, s.right_x_step);
        }
    }
}

void sort_by_row() {
    using std::swap;
    if (P.y > Q.y) swap(P, Q);
    if (P.y > R.y) swap(P, R);
    if (Q.y > R.y) swap(Q, R);
}

template <class Span>
void fill_triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                   Span& span) {
    EdgeState& s = edge_state;
    const RenderTarget& target = render_target;
    P = a;
    Q = b;
    R = c;
    sort_by_row();

    const int32_t y0 = P.y < 0 ? 0 : P.y;
    s.vertical_clip = P.y < 0 || R.y > target.last_row;
    const int32_t height = sub32(R.y, P.y);
    if (height == 0) return;
    // Where the middle row lies between the top and the bottom, 16.16.
    const int32_t t = div32(mul32(sub32(Q.y, P.y), one_16), height);
    // Signed distance in 16.16 pixels from the middle vertex to the long edge at
    // the middle vertex's row: negative when the long edge is on the left.
    int32_t w = add32(mul32(t, sub32(R.x, P.x)), mul32(sub32(P.x, Q.x), one_16));
    if (w == 0) return;
    if (!setup_chains(w < 0, Span::carry)) return;

    if (w > 0 && w < min_width) w = min_width;
    if (w < 0 && w > -min_width) w = -min_width;
    const auto outside = [&](const ScreenVertex& v) { return v.x > target.last_col || v.x < 0; };
    // A triangle more than 2^31 - 1 rows tall wraps its row counts and steps; its
    // edges' x positions are then garbage even when every corner lies within the
    // columns, so it takes the clipped path as well.
    const bool too_tall = int64_t{R.y} - P.y > std::numeric_limits<int32_t>::max();
    s.horizontal_clip = outside(P) || outside(Q) || outside(R) || too_tall;
    span.gradients(t, w);
    walk_rows(span, y0);
}

}  // namespace

void fill_textured_triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                            const Texture& texture) {
    TexturedSpan span{texture.data()};
    fill_triangle(a, b, c, span);
}

void fill_flat_triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    FlatSpan span{static_cast<uint8_t>(a.colour)};
    fill_triangle(a, b, c, span);
}

void fill_gouraud_triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    GouraudSpan span;
    fill_triangle(a, b, c, span);
}
