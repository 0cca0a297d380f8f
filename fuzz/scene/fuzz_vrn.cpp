// Fuzz target of the native format's loaders: any bytes, loaded as a whole scene
// through the file dispatch, checked, played at a few frames and dumped; then
// saved, loaded and saved again, which must give the same file: whatever loads
// is written back as it was read.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/scene/scene_checks.h"
#include "scene/scene.h"

namespace {

using fuzz_scene::require;

// Files of this process's own in the current directory: a relative name has no
// "." before its extension.
struct Files {
    std::string input = "fuzz_vrn_" + std::to_string(getpid()) + ".vrn";
    std::string copy = "fuzz_vrn_" + std::to_string(getpid()) + "_copy.vrn";
    ~Files() {
        std::remove(input.c_str());
        std::remove(copy.c_str());
    }
};

void write_file(const std::string& name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    require(f != nullptr);
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

std::vector<uint8_t> read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A node's record may be missing (its id named no record of its kind), never of
// another kind; tracks count their keys.
void check_nodes(const Scene* scene) {
    for (TrackNode* n = scene->keyframer; n; n = n->next) {
        require(n->tracks != nullptr);
        require(!n->record ||
                fuzz_scene::in_world(scene, n->record, fuzz_scene::animated_kind(n->type)));
        for (int s = 0; s < scene_track_slots(n->type); ++s) {
            const Track* t = n->tracks[s];
            if (!t) continue;
            int count = 0;
            for (const Key* k = t->keys; k; k = k->next) ++count;
            require(count > 0 && count == t->num_keys);
        }
    }
}

void play(Scene* scene) {
    scene_set_current(scene);
    float start, end;
    if (scene_get_frames(&start, &end) != 0) return;
    for (float f : {start, (start + end) / 2, end - 1}) {
        scene_set_frame(f);
        scene_update();
    }
}

// The dumps go to standard output, which the replay driver also writes to.
void dump_quietly(Scene* scene) {
    scene_set_current(scene);
    std::fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    scene_dump_world();
    scene_dump_keyframer();
    std::fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
}

struct LoadedScene {
    Scene* scene = nullptr;
    int code = err_nomem;
    explicit LoadedScene(const std::string& name) {
        if (scene_alloc(&scene) == err_ok) code = scene_load(name.c_str(), scene);
    }
    ~LoadedScene() {
        if (!scene) return;
        scene_free_motion(scene);
        scene_free_world(scene);
        std::free(scene);
    }
};

// Loaded without the hierarchy: with it, the update of each load would move
// cameras and lights without a position track by their parents once more.
void check_saved_as_read(const Files& files, Scene* scene) {
    require(scene_save(files.copy.c_str(), scene) == err_ok);
    std::vector<uint8_t> first = read_file(files.copy);
    LoadedScene again(files.copy);
    require(again.code == err_ok);
    require(scene_save(files.copy.c_str(), again.scene) == err_ok);
    require(read_file(files.copy) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Files files;
    write_file(files.input, data, size);

    scene_init(opt_hierarchy | opt_normals | opt_morph | opt_transform);
    {
        LoadedScene loaded(files.input);
        if (loaded.scene && loaded.scene->world) fuzz_scene::check_world(loaded.scene);
        if (loaded.code == err_ok) {
            check_nodes(loaded.scene);
            play(loaded.scene);
            dump_quietly(loaded.scene);
        } else if (loaded.scene) {
            require(loaded.scene->keyframer == nullptr);
        }
    }
    scene_init(0);
    {
        LoadedScene loaded(files.input);
        if (loaded.code == err_ok && loaded.scene->world) check_saved_as_read(files, loaded.scene);
    }
    scene_done();
    return 0;
}
