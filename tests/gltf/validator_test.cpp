// The Khronos glTF validator on the export of every scene file the engine
// loads: assimp's test models, the real-world corpus, our writer's scenes and
// the show's 1.3ds (also as .gltf with its texture maps beside it), and files
// of numbers that are not finite: no errors and no warnings.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/gltf/texture_files.h"
#include "tests/gltf/exported_scene.h"
#include "tests/gltf/gltf_scenes.h"

namespace {

namespace fs = std::filesystem;
using namespace gltf_test;

TEST(Validator, ReportsNoErrorsForAnyExport) {
    if (!fs::exists(KELPO_GLTF_VALIDATOR))
        GTEST_SKIP() << "the validator is not installed (npm ci in tests/gltf)";
    const fs::path dir = scene_io_test::temp_dir() / "validated";
    fs::create_directories(dir);
    std::vector<std::string> outputs;
    for (const scene_io_test::Source& s : scene_io_test::scene_sources(true)) {
        const std::string name = s.label;
        LoadedScene loaded(plain_path(s, name));
        if (loaded.code != err_ok) continue;
        GltfOptions options = default_options();
        // Maps are looked for beside the file itself, where the show keeps them.
        const std::string maps = s.path.empty() ? "" : fs::path(s.path).parent_path().string();
        GltfTextureFiles files{maps.c_str()};
        gltf_use_texture_files(&options, &files);
        for (const char* ext : {".glb", ".gltf"}) {
            if (std::string(ext) == ".gltf" && name != "show_1") continue;
            const std::string out = (dir / (name + ext)).string();
            ASSERT_EQ(scene_save_gltf(out.c_str(), &options), err_ok) << out;
            outputs.push_back(out);
        }
    }
    // Our writer's files of numbers that are not finite, instances and materials.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
             {"nonfinite", non_finite_file()},
             {"instances", instances_file()},
             {"materials", materials_file()}}) {
        LoadedScene loaded(scene_io_test::write_temp(name + ".3ds", bytes));
        ASSERT_EQ(loaded.code, err_ok) << name;
        const GltfOptions options = default_options();
        const std::string out = (dir / (name + ".glb")).string();
        ASSERT_EQ(scene_save_gltf(out.c_str(), &options), err_ok) << out;
        outputs.push_back(out);
    }
    ASSERT_GT(outputs.size(), 10u);
    std::string command = std::string(KELPO_NODE) + " " + KELPO_GLTF_VALIDATE;
    for (const std::string& o : outputs) command += " '" + o + "'";
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char line[4096];
    while (fgets(line, sizeof line, pipe)) report += line;
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << report;
    // One line per file, each with no errors and no warnings.
    size_t lines = 0;
    for (size_t p = report.find("errors "); p != std::string::npos;
         p = report.find("errors ", p + 1)) {
        ++lines;
        EXPECT_EQ(report.compare(p, 20, "errors 0 warnings 0 "), 0) << report.substr(p, 80);
    }
    EXPECT_EQ(lines, outputs.size()) << report;
}

}  // namespace
