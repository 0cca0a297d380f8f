// The glTF export into memory (.glb, the engine evaluated at every frame,
// curves reduced, JSON written), one thread:
//   - CafeGirl2 of the real-world corpus (39 000 faces, static), when it is there;
//   - the show's 1.3ds (101 frames), run from bin/ where the build writes it;
//     also with its nine texture maps decoded and encoded as PNG.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "scene/gltf/gltf.h"
#include "scene/gltf/texture_files.h"
#include "scene/scene.h"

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

void BM_CafeGirl2(benchmark::State& state) {
    export_file(state, fs::path(KELPO_SHARED_CORPUS) / "3ds" / "l3dsviewer_CafeGirl2.3ds", false);
}
void BM_Show(benchmark::State& state) { export_file(state, "1.3ds", false); }
void BM_ShowWithTextures(benchmark::State& state) { export_file(state, "1.3ds", true); }

BENCHMARK(BM_CafeGirl2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Show)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowWithTextures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
