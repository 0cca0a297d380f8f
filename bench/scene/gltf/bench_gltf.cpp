// The glTF export into memory (.glb: motion sampled and reduced, JSON written),
// one thread, beside assimp's ExportToBlob ("glb2") of the same file as assimp
// reads it (the import is outside the timing on both sides):
//   - CafeGirl2 of the real-world corpus (39 000 faces, static), when it is there;
//   - the show's 1.3ds (101 frames), run from bin/ where the build writes it;
//     also with its nine texture maps decoded and encoded as PNG;
//   - long animations made here by our writer: 8 meshes of 1 000 faces, each on
//     a node with keys every 50 frames (a curved path, a steady spin, a
//     constant scale; one node blinks), over 1 000 and 10 000 frames.
#include <benchmark/benchmark.h>

#include <assimp/scene.h>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>

#include <unistd.h>

#include <cmath>
#include <fstream>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "scene/gltf/gltf.h"
#include "scene/gltf/texture_files.h"
#include "scene/scene.h"
#include "tools/truck/scene_builder.h"
#include "tools/truck/shapes.h"
#include "tools/writer3ds/writer3ds.h"

namespace {

namespace fs = std::filesystem;

// The engine names formats by the first "." of a name: files are read through
// a link of a plain name.
std::string plain_link(const fs::path& file) {
    fs::path dir = fs::temp_directory_path() / ("bench_gltf_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path link =
        dir / ("scene" + std::to_string(std::hash<std::string>{}(file.string())) + ".3ds");
    std::error_code ec;
    fs::remove(link, ec);
    fs::create_symlink(fs::absolute(file), link);
    return link.string();
}

void export_file(benchmark::State& state, const fs::path& file, bool textures) {
    if (!fs::exists(file)) {
        state.SkipWithError(("no " + file.string()).c_str());
        return;
    }
    scene_init(opt_hierarchy | opt_morph | opt_normals);
    Scene* scene = nullptr;
    scene_alloc(&scene);
    if (scene_load(plain_link(file).c_str(), scene) != err_ok) {
        state.SkipWithError("the engine does not load it");
        return;
    }
    scene_set_current(scene);
    GltfOptions options;
    gltf_default_options(&options);
    const std::string dir = fs::absolute(file).parent_path().string();
    GltfTextureFiles files{dir.c_str()};
    if (textures) gltf_use_texture_files(&options, &files);
    size_t bytes = 0;
    for (auto _ : state) {
        GltfDocument doc{};
        if (gltf_export(&options, nullptr, &doc) != err_ok) {
            state.SkipWithError("export failed");
            break;
        }
        bytes = doc.size;
        gltf_free_document(&doc);
    }
    state.counters["glb_bytes"] = double(bytes);
    scene_free_motion(scene);
    scene_free_world(scene);
    std::free(scene);
    scene_done();
}

// Eight meshes of 1 000 faces over `frames` frames, keys every 50 frames.
fs::path long_animation(uint32_t frames) {
    namespace w = writer3ds;
    truck::SceneBuilder b;
    w::Material m;
    m.name = "Paint";
    b.add_material(m);
    for (int i = 0; i < 8; ++i) {
        const float phase = float(i);
        truck::Shape sheet = truck::surface(25, 20, 1, 1, [=](float s, float t) {
            return w::Vec3{40 * s, 40 * t, 3 * std::sin(10 * s + phase) * std::cos(8 * t)};
        });
        int node = b.add_object("Sheet" + std::to_string(i), "Paint", sheet, -1,
                                {{60.0f * float(i), 0, 0}});
        for (uint32_t f = 0; f <= frames; f += 50) {
            const float a = 0.01f * float(f) + phase;
            b.track(node, w::track_position)
                .keys.push_back(w::position_key(
                    f, {60.0f * float(i) + 30 * std::cos(a), 30 * std::sin(a), 0.02f * float(f)}));
            b.track(node, w::track_rotation)
                .keys.push_back(w::rotation_key(f, f ? 0.2f : 0.0f, {0, 0, 1}));
            b.track(node, w::track_scale).keys.push_back(w::position_key(f, {1, 1, 1}));
        }
        if (i == 0)
            for (uint32_t f = 100; f <= frames; f += 400)
                b.track(node, w::track_hide).keys.push_back(w::hide_key(f));
    }
    w::Camera cam;
    cam.name = "View";
    cam.position = {240, -400, 200};
    cam.target = {240, 0, 0};
    b.add_camera(cam);
    w::File file = b.take();
    file.keyframer->length = file.keyframer->end = frames;
    std::vector<uint8_t> bytes = w::write_file(file);
    fs::path dir = fs::temp_directory_path() / ("bench_gltf_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path path = dir / ("long" + std::to_string(frames) + ".3ds");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

void assimp_file(benchmark::State& state, const fs::path& file) {
    Assimp::Importer importer;
    const aiScene* scene = fs::exists(file) ? importer.ReadFile(file.string(), 0) : nullptr;
    if (!scene) {
        state.SkipWithError("assimp does not read it");
        return;
    }
    Assimp::Exporter exporter;
    size_t bytes = 0;
    for (auto _ : state) {
        const aiExportDataBlob* blob = exporter.ExportToBlob(scene, "glb2");
        if (!blob) {
            state.SkipWithError("assimp's export failed");
            break;
        }
        bytes = blob->size;
        exporter.FreeBlob();
    }
    state.counters["glb_bytes"] = double(bytes);
}

const fs::path& long_file(uint32_t frames) {
    static std::map<uint32_t, fs::path> made;
    auto it = made.find(frames);
    if (it == made.end()) it = made.emplace(frames, long_animation(frames)).first;
    return it->second;
}

const fs::path cafe_girl = fs::path(KELPO_SHARED_CORPUS) / "3ds" / "l3dsviewer_CafeGirl2.3ds";

void BM_CafeGirl2(benchmark::State& state) { export_file(state, cafe_girl, false); }
void BM_Show(benchmark::State& state) { export_file(state, "1.3ds", false); }
void BM_ShowWithTextures(benchmark::State& state) { export_file(state, "1.3ds", true); }
void BM_LongAnimation(benchmark::State& state) {
    export_file(state, long_file(uint32_t(state.range(0))), false);
}
void BM_Assimp_CafeGirl2(benchmark::State& state) { assimp_file(state, cafe_girl); }
void BM_Assimp_Show(benchmark::State& state) { assimp_file(state, "1.3ds"); }
void BM_Assimp_LongAnimation(benchmark::State& state) {
    assimp_file(state, long_file(uint32_t(state.range(0))));
}

BENCHMARK(BM_CafeGirl2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assimp_CafeGirl2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Show)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowWithTextures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assimp_Show)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongAnimation)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assimp_LongAnimation)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("bench_gltf_" + std::to_string(getpid())), ec);
    return 0;
}
