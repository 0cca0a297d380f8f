// The tunnel: a 256 x 256 texture wrapped around the screen centre, seen through
// the holes (colour 135) of a picture, streaming and turning as the offsets move.
#include <cmath>

#include "demo/effects.h"
#include "demo/show.h"
#include "platform/trace.h"

std::array<uint8_t, screen_bytes> tunnel_angle;
std::array<int32_t, screen_bytes> tunnel_depth;
ScreenBuffer tunnel_frame;
int32_t tunnel_u_offset = 0;
int32_t tunnel_v_offset = 0;
bool tunnel_twist = false;

namespace {

// 256 / pi: half a turn around the centre covers the texture's 256 columns, so a
// whole turn shows them twice.
constexpr double angle_scale = 81.48733086305042;
// Depth 8192 / distance from the centre: the texture rows crowd towards the middle.
constexpr double depth_scale = 256.0 * 32.0;
// Rows 0, 1, 198 and 199 always show the mask picture.
constexpr int first_row = 2;
constexpr int last_row = 197;

// The offsets may run past any bound in a long show; adding and masking in
// unsigned arithmetic gives the two's-complement result without overflow.
uint32_t wrapped_sum(int32_t a, int32_t b) {
    return static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
}

// One frame's texels through the holes of the mask, rows 2 to 197.
void tunnel_compose(const uint8_t* texture, int32_t u_offset, int32_t v_offset, bool twist) {
    for (int p = first_row * screen_width; p < (last_row + 1) * screen_width; ++p) {
        if (tunnel_mask[p] != tunnel_hole_colour) continue;
        const int32_t depth = tunnel_depth[p];
        uint32_t u = wrapped_sum(tunnel_angle[p], u_offset) & 255;
        const uint32_t v = wrapped_sum(depth, v_offset) & 255;
        if (twist && depth < 255) u = wrapped_sum(u, depth) & 255;
        tunnel_frame[p] = texture[v * 256 + u];
    }
}

}  // namespace

void tunnel_tables_build() {
    for (int row = 0; row < screen_height; ++row) {
        for (int column = 0; column < screen_width; ++column) {
            const int x = column - screen_width / 2;
            const int y = row - screen_height / 2;
            const int p = row * screen_width + column;
            // The centre column takes the one-argument arc tangent and no division,
            // which keeps it free of a division by zero; it also gives that column
            // its own, shallower depths.
            const double a = x == 0 ? std::atan(static_cast<double>(y)) : std::atan2(y, x);
            const double t = std::cos(a) * depth_scale;
            tunnel_depth[p] = static_cast<int32_t>(x == 0 ? t : t / x);
            // The truncated value may be negative: its lowest 8 bits, as two's
            // complement gives them, are the column.
            tunnel_angle[p] = static_cast<uint8_t>(static_cast<int32_t>(a * angle_scale));
        }
    }
}

void tunnel_run(const uint8_t* texture, int du, int dv, int n) {
    platform::trace_event("tunnel_run %d %d %d", du, dv, n);
    for (int frame = 0; frame <= n; ++frame) {
        tunnel_frame = tunnel_mask;
        tunnel_compose(texture, tunnel_u_offset, tunnel_v_offset, tunnel_twist);
        tunnel_v_offset = static_cast<int32_t>(wrapped_sum(tunnel_v_offset, dv));
        tunnel_u_offset = static_cast<int32_t>(wrapped_sum(tunnel_u_offset, du));
        screen_show(tunnel_frame);
    }
}
