// Speed of the scene viewer: whole frames (evaluation, transform, shading and
// depth-tested filling) of the largest real-world scene, lit by its lights and
// with its texture maps, on every core the process may use (pin it with taskset
// to measure fewer): play's pictures (no supersampling), render's (2 x 2), and
// the 256-colour look.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "scene/scene.h"
#include "view/scene_view.h"

namespace {

const std::string cafe_girl = KELPO_SHARED_CORPUS "/3ds/l3dsviewer_CafeGirl2.3ds";

void frames(benchmark::State& state) {
    namespace fs = std::filesystem;
    if (!fs::exists(cafe_girl)) {
        state.SkipWithError("no shared corpus");
        return;
    }
    scene_init(opt_hierarchy | opt_morph | opt_transform);
    Scene* scene = nullptr;
    scene_alloc(&scene);
    const int loaded = scene_load(cafe_girl.c_str(), scene);
    if (loaded != err_ok) {
        state.SkipWithError("the scene does not load");
        return;
    }
    scene_set_current(scene);
    {
        SceneViewOptions options;
        options.width = int32_t(state.range(0));
        options.height = int32_t(state.range(1));
        options.square_pixels = true;
        options.texture_directory = fs::path(cafe_girl).parent_path().string();
        options.antialias = int32_t(state.range(2));
        options.palette = state.range(3) != 0;
        SceneView view(options);
        float frame = 0;
        for (auto _ : state) {
            // The automatic camera turns with the frame: every picture is new.
            view.draw(frame, nullptr);
            benchmark::DoNotOptimize(options.palette ? view.pixels().data() : view.rgba().data());
            frame += 1;
        }
        state.counters["fps"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
    scene_set_camera(nullptr);
    scene_free_world(scene);
    std::free(scene);
    scene_done();
}

// Width, height, samples a side, palette.
BENCHMARK(frames)
    ->ArgNames({"w", "h", "aa", "palette"})
    ->Args({1920, 1080, 1, 0})
    ->Args({1920, 1080, 2, 0})
    ->Args({320, 200, 1, 1})
    ->Args({1280, 960, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
