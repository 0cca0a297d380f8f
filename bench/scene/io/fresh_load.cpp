// One load of a 3DS file in a process of its own, by our reader, lib3ds or
// assimp: what a command-line user pays on every run, with no heap that an
// earlier load has grown. Prints the load's seconds (freeing included, as the
// loads in one process are timed) and its page faults; bench_scene_io runs it
// for its fresh-process figures.
//
//   fresh_load ours|lib3ds|assimp FILE
#include <assimp/scene.h>
#include <lib3ds/file.h>
#include <assimp/Importer.hpp>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scene/scene.h"

namespace {

long minor_faults() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

bool load_ours(const char* path) {
    Scene* scene;
    if (scene_alloc(&scene) != err_ok) return false;
    int err = scene_load(path, scene);
    scene_free(scene);
    std::free(scene);
    return err == err_ok;
}

bool load_lib3ds(const char* path) {
    Lib3dsFile* f = lib3ds_file_load(path);
    if (f) lib3ds_file_free(f);
    return f != nullptr;
}

bool load_assimp(const char* path) {
    Assimp::Importer importer;
    return importer.ReadFile(path, 0) != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    bool (*load)(const char*) = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "ours") == 0) {
        // The options of the show and of scenetool's commands.
        scene_init(opt_hierarchy | opt_morph | opt_transform);
        load = load_ours;
    } else if (argc == 3 && std::strcmp(argv[1], "lib3ds") == 0) {
        load = load_lib3ds;
    } else if (argc == 3 && std::strcmp(argv[1], "assimp") == 0) {
        load = load_assimp;
    } else {
        std::fprintf(stderr, "usage: fresh_load ours|lib3ds|assimp FILE\n");
        return 2;
    }
    long before = minor_faults();
    auto start = std::chrono::steady_clock::now();
    bool loaded = load(argv[2]);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long faults = minor_faults() - before;
    if (!loaded) {
        std::fprintf(stderr, "fresh_load: %s cannot load %s\n", argv[1], argv[2]);
        return 1;
    }
    std::printf("%.9f %ld\n", seconds, faults);
    return 0;
}
