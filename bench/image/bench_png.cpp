// Speed and size of PNG writing at 1280 x 960 beside the drawing of the same
// picture: the show's truck scene and the largest real-world scene drawn by the
// viewer, written by our writer at each zlib level and filter, from the indexed
// picture and from its RGBA pixels (which the writer indexes again), and by
// stb_image_write as 24-bit RGB.
#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/png_write.h"
#include "scene/scene.h"
#include "view/scene_view.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t width = 1280, height = 960;

// A scene drawn once at 1280 x 960; the first draw stands for the picture the
// writer gets, and `draw` times drawing it again.
struct Drawn {
    Scene* scene = nullptr;
    std::unique_ptr<SceneView> view;
    image::Rgba rgba;
};

// The scene files: the show's own (beside the benchmark in bin/) and the
// corpus's largest.
std::string scene_path(int which) {
    return which == 0 ? fs::absolute("1.3ds").string()
                      : std::string(KELPO_SHARED_CORPUS "/3ds/l3dsviewer_CafeGirl2.3ds");
}

Drawn* drawn(int which) {
    static Drawn scenes[2];
    Drawn& d = scenes[which];
    if (d.view) return &d;
    const fs::path path = scene_path(which);
    if (!fs::exists(path)) return nullptr;
    static bool engine = false;
    if (!engine) scene_init(opt_hierarchy | opt_morph | opt_transform);
    engine = true;
    scene_alloc(&d.scene);
    const int loaded = scene_load(path.c_str(), d.scene);
    if (loaded != err_ok) return nullptr;
    scene_set_current(d.scene);
    SceneViewOptions options;
    options.width = width;
    options.height = height;
    options.texture_directory = path.parent_path().string();
    d.view = std::make_unique<SceneView>(options);
    d.view->draw(0, nullptr);
    d.rgba.width = width;
    d.rgba.height = height;
    d.rgba.pixels.resize(size_t(width) * height * 4);
    const auto& pixels = d.view->pixels();
    for (size_t i = 0; i < pixels.size(); ++i) {
        std::memcpy(&d.rgba.pixels[i * 4], &d.view->palette()[pixels[i] * 3u], 3);
        d.rgba.pixels[i * 4 + 3] = 255;
    }
    return &d;
}

image::IndexedView indexed(const Drawn& d) {
    image::IndexedView picture;
    picture.width = width;
    picture.height = height;
    picture.pixels = d.view->pixels().data();
    picture.colours = d.view->palette().data();
    return picture;
}

const char* filter_name(int filter) {
    static const char* names[] = {"none", "sub", "up", "average", "paeth", "adaptive"};
    return names[filter];
}

// Args: scene (0 the show's, 1 the corpus's), zlib level, filter, from RGBA (1)
// or from the indexed picture (0).
void ours(benchmark::State& state) {
    Drawn* d = drawn(int(state.range(0)));
    if (!d) {
        state.SkipWithError("the scene does not load");
        return;
    }
    image::PngOptions options;
    options.level = int(state.range(1));
    options.filter = image::PngFilter(state.range(2));
    const bool from_rgba = state.range(3) != 0;
    state.SetLabel(std::string(filter_name(int(state.range(2)))) +
                   (from_rgba ? " from rgba" : " indexed"));
    std::vector<uint8_t> png;
    for (auto _ : state) {
        const bool ok = from_rgba ? image::encode_png(d->rgba, &png, options)
                                  : image::encode_png(indexed(*d), &png, options);
        if (!ok) state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["KiB"] = double(png.size()) / 1024;
}

void append(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

void stb_rgb(benchmark::State& state) {
    Drawn* d = drawn(int(state.range(0)));
    if (!d) {
        state.SkipWithError("the scene does not load");
        return;
    }
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    std::vector<uint8_t> png;
    for (auto _ : state) {
        for (size_t i = 0; i < size_t(width) * height; ++i)
            std::memcpy(&rgb[i * 3], &d->rgba.pixels[i * 4], 3);
        png.clear();
        stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3);
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["KiB"] = double(png.size()) / 1024;
}

void draw(benchmark::State& state) {
    Drawn* d = drawn(int(state.range(0)));
    if (!d) {
        state.SkipWithError("the scene does not load");
        return;
    }
    scene_set_current(d->scene);
    float frame = 0;
    for (auto _ : state) {
        d->view->draw(frame, nullptr);
        benchmark::DoNotOptimize(d->view->pixels().data());
        frame += 1;
    }
    // Back to the first frame's picture for the writers.
    d->view->draw(0, nullptr);
}

void levels_and_filters(benchmark::internal::Benchmark* b) {
    for (int scene : {0, 1}) {
        for (int level : {1, 2, 3, 6})
            for (int filter = 0; filter < 6; ++filter) b->Args({scene, level, filter, 0});
        b->Args({scene, 1, 0, 1});
    }
}

BENCHMARK(draw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ours)->Apply(levels_and_filters)->Unit(benchmark::kMillisecond);
BENCHMARK(stb_rgb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
