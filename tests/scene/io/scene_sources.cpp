// Gathers every 3DS file at hand, and scenes of our writer, for the tests over all files.
#include "tests/scene/io/scene_sources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tests/scene/io/sample_scenes.h"
#include "tools/truck/truck_scene.h"

namespace scene_io_test {
namespace {

namespace fs = std::filesystem;

// Collects the inputs as one list of labelled sources, each holding either a path on disk or a
// function that makes the bytes. scene_sources has add_dir scan two directories, then appends the
// generated scenes; a directory that does not exist adds nothing.
void add_dir(std::vector<Source>& out, const std::string& prefix, const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".3ds") files.push_back(entry.path());
    }
    // Directory iteration has no set order, so sorting keeps the test order stable between runs.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) out.push_back({prefix + f.stem().string(), f.string(), {}});
}

}  // namespace

std::vector<Source> scene_sources(bool with_show) {
    std::vector<Source> out;
    std::error_code ec;
    if (with_show && fs::exists("1.3ds", ec))
        out.push_back({"show_1", fs::absolute("1.3ds").string(), {}});
    add_dir(out, "assimp_", KELPO_ASSIMP_MODELS);
    add_dir(out, "corpus_", fs::path(KELPO_CORPUS_DIR) / "3ds");
    out.push_back({"truck", "", [] { return writer3ds::write_file(truck::make_truck_scene()); }});
    for (const auto& [name, make] : sample_scenes()) out.push_back({"sample_" + name, "", make});
    return out;
}

std::string test_name(const testing::TestParamInfo<Source>& info) {
    std::string name = info.param.label;
    // GoogleTest wants letters, digits and underscores in parameter names, so "a-b.c" becomes
    // "a_b_c"; labels must still differ after this.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace scene_io_test
