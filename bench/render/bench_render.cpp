// Speed of the renderer: the textured filler's fill rate on the triangles of
// real frames of the show's scene, beside a plain memset of the same spans, and
// the time of one whole 3D frame (scene update, background copy, drawing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "display/display.h"
#include "gifload/gif_load.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

// The 3D passes' background picture, copied under every frame.
ScreenBuffer background{};

struct ScreenTriangle {
    ScreenVertex a, b, c;
    const Texture* texture;
};

struct Span {
    int32_t offset;  // into the frame buffer
    int32_t length;
};

// The show's scene, loaded once; false when its file is not in the data
// directory (the benchmark's own directory).
bool scene_loaded() {
    static const bool loaded = [] {
        render_into(back_buffer.data(), screen_width, screen_height);
        setup_demo_scene();
        gif_load("TEXTURE\\T-BK.GIF", background.data(), background.size(), 0, nullptr, nullptr);
        return demo_cameras_ready;
    }();
    return loaded;
}

// The triangles of the faces wholly beyond the near plane at a few frames of the
// first pass, each through the camera that the pass shows it with.
std::vector<ScreenTriangle> scene_triangles() {
    struct View {
        float frame;
        const char* camera;
    };
    constexpr View views[] = {
        {10, "Camera02"}, {30, "Camera01"}, {55, "Camera02"}, {80, "Camera04"}};
    std::vector<ScreenTriangle> triangles;
    for (const View& view : views) {
        select_camera(view.camera);
        scene_set_frame(view.frame);
        scene_update();
        build_draw_list();
        for (int32_t n = draw_list.last; n >= 0; --n) {
            Object* object = draw_list.entries[n].object;
            const Face& face = object->faces[draw_list.entries[n].face];
            const Vertex* corners[] = {face.pa, face.pb, face.pc};
            ScreenVertex screen[3];
            bool beyond = true;
            for (int k = 0; k < 3; ++k) {
                const Vector& p = corners[k]->tpos;
                beyond &= p.z > near_plane;
                screen[k] =
                    project_vertex({p.x, p.y, p.z, corners[k]->u, corners[k]->v}, *active_camera);
            }
            if (beyond)
                triangles.push_back({screen[0], screen[1], screen[2], &object_texture(object)});
        }
    }
    return triangles;
}

// The row spans a triangle fills, found by filling it alone.
std::vector<Span> spans_of(const ScreenTriangle& t) {
    std::vector<Span> spans;
    back_buffer.fill(0);
    fill_flat_triangle({t.a.x, t.a.y, 1, 0, 0, 0}, t.b, t.c);
    for (int y = 0; y < screen_height; ++y) {
        const uint8_t* row = back_buffer.data() + y * screen_width;
        const uint8_t* first = std::find(row, row + screen_width, 1);
        if (first == row + screen_width) continue;
        const uint8_t* last = std::find(first, row + screen_width, 0);
        spans.push_back({int32_t(first - back_buffer.data()), int32_t(last - first)});
    }
    return spans;
}

// The scene's triangles of at least `min_pixels` pixels, with their spans.
struct Workload {
    std::vector<ScreenTriangle> triangles;
    std::vector<Span> spans;
    int64_t pixels = 0;
};

const Workload& workload(int64_t min_pixels) {
    static std::map<int64_t, Workload> cache;
    auto [it, fresh] = cache.try_emplace(min_pixels);
    if (!fresh) return it->second;
    static const std::vector<ScreenTriangle> all = scene_triangles();
    Workload& w = it->second;
    for (const ScreenTriangle& t : all) {
        const std::vector<Span> spans = spans_of(t);
        int64_t pixels = 0;
        for (const Span& s : spans) pixels += s.length;
        if (pixels < min_pixels) continue;
        w.triangles.push_back(t);
        w.spans.insert(w.spans.end(), spans.begin(), spans.end());
        w.pixels += pixels;
    }
    return w;
}

// Argument: the smallest triangle taken, in pixels (0: the whole frame's).
void BM_FillTexturedTriangles(benchmark::State& state) {
    if (!scene_loaded()) return state.SkipWithError("1.3ds is not in the data directory");
    const Workload& w = workload(state.range(0));
    for (auto _ : state) {
        for (const ScreenTriangle& t : w.triangles)
            fill_textured_triangle(t.a, t.b, t.c, *t.texture);
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = double(w.triangles.size());
    state.counters["pixels"] = double(w.pixels);
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(w.pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FillTexturedTriangles)->Arg(0)->Arg(100);

void BM_MemsetSameSpans(benchmark::State& state) {
    if (!scene_loaded()) return state.SkipWithError("1.3ds is not in the data directory");
    const Workload& w = workload(state.range(0));
    uint8_t colour = 0;
    for (auto _ : state) {
        for (const Span& s : w.spans)
            std::memset(back_buffer.data() + s.offset, colour, size_t(s.length));
        ++colour;
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = double(w.pixels);
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(w.pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MemsetSameSpans)->Arg(0)->Arg(100);

// One frame of the first pass as the show draws it, cycling through its frames.
void BM_SceneFrame(benchmark::State& state) {
    if (!scene_loaded()) return state.SkipWithError("1.3ds is not in the data directory");
    select_camera("Camera02");
    int frame = 0;
    for (auto _ : state) {
        scene_set_frame(static_cast<float>(frame));
        scene_update();
        back_buffer = background;
        draw_ground();
        build_draw_list();
        draw_sorted_faces();
        benchmark::ClobberMemory();
        frame = (frame + 1) % 100;
    }
    state.counters["faces"] = double(draw_list.last + 1);
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
