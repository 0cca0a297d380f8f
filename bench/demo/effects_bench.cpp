// Speed of the effects that run as fast as the machine allows: one tunnel frame,
// and one credits step (a decode of the whole credits picture plus the copy to
// video memory). Frames go to the headless stand-in with pacing off, so the
// figures are the drawing alone.
#include <benchmark/benchmark.h>

#include "demo/effects.h"
#include "demo/show.h"
#include "gifload/gif_load.h"
#include "platform/machine.h"
#include "platform/testing.h"

namespace {

void BM_TunnelFrame(benchmark::State& state) {
    platform::reset();
    platform::machine::set_paced(false);
    tunnel_tables_build();
    for (int i = 0; i < tunnel_texture_bytes; ++i) tunnel_texture[i] = static_cast<uint8_t>(i * 7);
    tunnel_mask.fill(tunnel_hole_colour);
    tunnel_twist = state.range(0) != 0;
    for (auto _ : state) tunnel_run(tunnel_texture.data(), 2, 1, 0);
    tunnel_twist = false;
    state.SetItemsProcessed(state.iterations() * screen_bytes);
}
BENCHMARK(BM_TunnelFrame)->ArgName("twist")->Arg(0)->Arg(1);

// The show's own credits picture, from the data directory the build fills.
void BM_CreditsStep(benchmark::State& state) {
    platform::reset();
    platform::machine::set_paced(false);
    int32_t width = 0, height = 0;
    if (!gif_load(credits_picture, nullptr, 0, 0, &width, &height)) {
        state.SkipWithError("TEXTURE\\CREDITS.GIF is missing from the data directory");
        return;
    }
    int d = 0;
    for (auto _ : state) {
        credits_step(d);
        d = (d + 1) % credits_steps;
    }
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
    state.SetBytesProcessed(state.iterations() * int64_t{width} * height);
}
BENCHMARK(BM_CreditsStep)->Unit(benchmark::kMillisecond);

}  // namespace
