// Looks for a scene's texture map beside the scene and in the folders beside it.
#include "image/map_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "image/image_file.h"

namespace image {

namespace {

namespace fs = std::filesystem;

// The folders scenes most often keep their maps in, searched before any other
// so that a map of the same name in an unrelated folder does not win.
constexpr const char* map_folders[] = {"texture", "textures", "maps"};

// Its rank among map_folders, or the count of them for any other name.
size_t rank(const std::string& folder) {
    std::string lower;
    for (unsigned char c : folder) lower += char(std::tolower(c));
    const size_t n = sizeof map_folders / sizeof *map_folders;
    for (size_t i = 0; i < n; ++i)
        if (lower == map_folders[i]) return i;
    return n;
}

}  // namespace

std::string find_map(const std::string& scene_directory, const std::string& map_name) {
    std::string path = find_file(scene_directory, map_name);
    if (!path.empty()) return path;
    std::error_code ec;
    std::vector<std::pair<size_t, std::string>> folders;
    const fs::path dir = scene_directory.empty() ? fs::path(".") : fs::path(scene_directory);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            folders.emplace_back(rank(it->path().filename().string()), it->path().string());
    // By rank, then by name, so that the choice does not depend on the
    // directory's order.
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        path = find_file(folder.second, map_name);
        if (!path.empty()) return path;
    }
    return "";
}

}  // namespace image
