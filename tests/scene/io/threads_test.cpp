// The engine's state is the calling thread's: eight threads load, evaluate and
// free eight scenes at once, each getting what a load on one thread gets. Run
// under ThreadSanitizer by `make test-tsan`.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scene/scene.h"
#include "tests/scene/io/scene_files.h"
#include "tests/scene/io/scene_sources.h"
namespace {

namespace fs = std::filesystem;

// What a load and its evaluation at several frames give: every vertex and
// every object's matrix, as numbers.
std::vector<float> evaluate(const std::string& path) {
    std::vector<float> out;
    scene_init(opt_hierarchy | opt_morph | opt_compat);
    {
        scene_io_test::OwnedScene scene;
        EXPECT_EQ(scene_load(path.c_str(), scene.scene), err_ok) << path;
        scene_set_current(scene.scene);
        float start = 0, end = 0;
        const bool animated = scene_get_frames(&start, &end) == err_ok;
        for (int step = 0; step < 8; ++step) {
            if (animated) {
                EXPECT_EQ(scene_set_frame(start + (end - start) * float(step) / 8), err_ok);
                EXPECT_EQ(scene_update(), err_ok);
            }
            for (const WorldNode* node = scene->world; node; node = node->next) {
                if (node->type != world_object) continue;
                const auto* o = static_cast<const Object*>(node->record);
                for (const auto& row : o->matrix.m) out.insert(out.end(), row, row + 4);
                for (int32_t v = 0; v < o->num_vertices && step == 0; ++v)
                    out.insert(out.end(),
                               {o->vertices[v].pos.x, o->vertices[v].pos.y, o->vertices[v].pos.z});
            }
        }
        Scene* current = nullptr;
        EXPECT_EQ(scene_get_current(&current), err_ok);
        EXPECT_EQ(current, scene.scene);  // no other thread's
    }
    scene_done();
    return out;
}

TEST(EngineThreads, EightScenesOnEightThreadsAsOnOne) {
    const fs::path dir = scene_io_test::temp_dir() / "threads";
    fs::create_directories(dir);
    // The real-world files at hand first, then ours, eight that load.
    std::vector<std::string> files;
    for (const scene_io_test::Source& source : scene_io_test::scene_sources(false)) {
        if (files.size() == 8) break;
        const std::string path =
            source.make ? scene_io_test::write_temp(
                              "threads_" + std::to_string(files.size()) + ".3ds", source.make())
                        : source.path;
        scene_init(opt_compat);
        scene_io_test::OwnedScene probe;
        if (scene_load(path.c_str(), probe.scene) == err_ok) files.push_back(path);
        scene_done();
    }
    ASSERT_EQ(files.size(), 8u);
    std::vector<std::vector<float>> alone;
    for (const std::string& f : files) alone.push_back(evaluate(f));

    std::vector<std::vector<std::vector<float>>> together(files.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < files.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 4; ++round) together[i].push_back(evaluate(files[i]));
        });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_FALSE(alone[i].empty()) << files[i];
        for (const auto& result : together[i]) EXPECT_EQ(result, alone[i]) << files[i];
    }
}

}  // namespace
