// Loading 3DS files: our scene_load (world, bounds, keyframer and the update
// at frame 0, with the show's options) beside lib3ds_file_load and assimp's
// ReadFile without post-processing, on the same files in the same run. Each is
// timed twice: load after load in this process, and each load in a fresh
// process of its own (fresh_load), so that a load's dependence on the heap's
// history shows:
//   - the largest files of the real-world corpus, when it is there, and a
//     small one with a long rotation track (RotatingCube, 182 keys);
//   - a mesh of 50 000 faces (about 1 MB), and 200 000 faces in eight meshes
//     under a keyframer hierarchy with animated tracks, both made here by our
//     writer.
#include <benchmark/benchmark.h>

#include <assimp/scene.h>
#include <lib3ds/file.h>
#include <assimp/Importer.hpp>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "tools/truck/scene_builder.h"
#include "tools/truck/shapes.h"
#include "tools/writer3ds/writer3ds.h"

namespace {

namespace fs = std::filesystem;
namespace w = writer3ds;

const fs::path& work_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("bench_scene_io_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A sheet of `rows` x `cols` quads, wavy so that no two vertices are alike.
truck::Shape sheet(int cols, int rows, float phase) {
    return truck::surface(cols, rows, 1, 1, [=](float s, float t) {
        return w::Vec3{200 * s, 200 * t, 5 * std::sin(20 * s + phase) * std::cos(15 * t)};
    });
}

// Meshes of `faces_each` faces, each under a spinning, moving node of a
// dummy, with position, rotation and scale keys every other frame.
w::File big_scene(int meshes, int faces_each) {
    truck::SceneBuilder b;
    w::Material m;
    m.name = "Surface";
    m.texture = w::TextureMap{"SURFACE.GIF"};
    b.add_material(m);
    int root = b.add_dummy("Root", -1, {});
    int rows = 100, cols = faces_each / (2 * rows);
    for (int i = 0; i < meshes; ++i) {
        std::string name = "Sheet" + std::to_string(i);
        int node = b.add_object(name, "Surface", sheet(cols, rows, static_cast<float>(i)), root,
                                {{static_cast<float>(250 * i), 0, 0}});
        for (uint32_t f = 2; f <= 100; f += 2) {
            b.track(node, w::track_position)
                .keys.push_back(w::position_key(f, {250.0f * i, f * 1.5f, 0}));
            b.track(node, w::track_rotation).keys.push_back(w::rotation_key(f, -0.05f, {0, 0, 1}));
            b.track(node, w::track_scale).keys.push_back(w::position_key(f, {1, 1, 1 + f * 0.01f}));
        }
    }
    w::Camera cam;
    cam.name = "View";
    cam.position = {0, -500, 300};
    b.add_camera(cam);
    return b.take();
}

struct BenchFile {
    std::string label;
    std::string path;  // named for our dispatch: no "." before the extension
    size_t bytes = 0;
};

std::string place(const std::string& label, const std::vector<uint8_t>& bytes) {
    fs::path p = work_dir() / (label + ".3ds");
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return p.string();
}

std::vector<BenchFile> bench_files() {
    std::vector<BenchFile> out;
    fs::path corpus = fs::path(KELPO_SHARED_CORPUS) / "3ds";
    for (const char* name : {"l3dsviewer_CafeGirl2.3ds", "l3dsviewer_Sofa.3DS", "playerom_12k.3ds",
                             "RotatingCube.3DS"}) {
        std::error_code ec;
        fs::path real = fs::canonical(corpus / name, ec);
        if (ec) continue;
        fs::path link = work_dir() / (fs::path(name).stem().string() + ".3ds");
        fs::remove(link, ec);
        fs::create_symlink(real, link);
        out.push_back({fs::path(name).stem().string(), link.string(),
                       static_cast<size_t>(fs::file_size(real))});
    }
    std::vector<uint8_t> mesh = w::write_file(big_scene(1, 50000));
    out.push_back({"written_50k_faces", place("written_50k_faces", mesh), mesh.size()});
    std::vector<uint8_t> big = w::write_file(big_scene(8, 25000));
    out.push_back(
        {"written_200k_faces_keyframer", place("written_200k_faces_keyframer", big), big.size()});
    return out;
}

long minor_faults() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// One load with the show's options; the error text, or null.
const char* load_once(const BenchFile& file) {
    Scene* scene;
    scene_alloc(&scene);
    int err = scene_load(file.path.c_str(), scene);
    benchmark::DoNotOptimize(scene->world);
    scene_free(scene);
    std::free(scene);
    return err ? scene_error_text(err) : nullptr;
}

// Loads one after the other in this process, whose heap has served the loads
// before (and, in a whole run, the other benchmarks): page faults per load as
// a counter.
void load_ours(benchmark::State& state, const BenchFile& file) {
    scene_init(opt_hierarchy | opt_morph | opt_transform);
    long faults = minor_faults();
    for (auto _ : state)
        if (const char* why = load_once(file)) state.SkipWithError(why);
    state.counters["faults"] =
        benchmark::Counter(double(minor_faults() - faults), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
    scene_done();
}

// The folder of this benchmark's own executable, where fresh_load is built too.
fs::path own_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Each load in a fresh process of its own (fresh_load, started anew for every
// iteration), timed there: what a command-line user gets on every run, and the
// figure that a load in a used heap should stay near. `reader` is "ours",
// "lib3ds" or "assimp".
void load_fresh(benchmark::State& state, const std::string& reader, const BenchFile& file) {
    const std::string program = (own_dir() / "fresh_load").string();
    double faults = 0;
    for (auto _ : state) {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        std::vector<char*> args = {const_cast<char*>(program.c_str()),
                                   const_cast<char*>(reader.c_str()),
                                   const_cast<char*>(file.path.c_str()), nullptr};
        pid_t pid;
        int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_fds[1]);
        std::string out;
        char chunk[256];
        for (ssize_t got; spawned == 0 && (got = read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
            out.append(chunk, static_cast<size_t>(got));
        close(pipe_fds[0]);
        int status = 1;
        if (spawned == 0) waitpid(pid, &status, 0);
        double seconds = -1, load_faults = 0;
        if (status != 0 || std::sscanf(out.c_str(), "%lf %lf", &seconds, &load_faults) != 2) {
            state.SkipWithError((reader + " cannot load it in a fresh process").c_str());
            break;
        }
        state.SetIterationTime(seconds);
        faults += load_faults;
    }
    state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
}

void load_lib3ds(benchmark::State& state, const BenchFile& file) {
    for (auto _ : state) {
        Lib3dsFile* f = lib3ds_file_load(file.path.c_str());
        if (!f) state.SkipWithError("lib3ds cannot read it");
        benchmark::DoNotOptimize(f);
        if (f) lib3ds_file_free(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
}

void load_assimp(benchmark::State& state, const BenchFile& file) {
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* s = importer.ReadFile(file.path, 0);
        if (!s) state.SkipWithError("assimp cannot read it");
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<BenchFile> files = bench_files();
    for (const BenchFile& f : files) {
        benchmark::RegisterBenchmark(("load/ours/" + f.label).c_str(), load_ours, f)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load/lib3ds/" + f.label).c_str(), load_lib3ds, f)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load/assimp/" + f.label).c_str(), load_assimp, f)
            ->Unit(benchmark::kMillisecond);
        for (const char* reader : {"ours", "lib3ds", "assimp"})
            benchmark::RegisterBenchmark(
                ("load_fresh_process/" + std::string(reader) + "/" + f.label).c_str(), load_fresh,
                std::string(reader), f)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(work_dir(), ec);
    return 0;
}
