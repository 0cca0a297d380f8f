// image/map_file.h: where a scene's texture maps are found: the one rule of the
// viewer, the glTF export and every other reader of a scene's maps.
#pragma once
#include <string>

namespace image {

// The file of the map named `map_name` (as a material holds it; only its last
// component counts) for a scene in `scene_directory` ("" for the current one):
// the file beside the scene, else in a folder directly inside the scene's
// folder: `texture`, `textures` and `maps` first (in any case), then the other
// folders by name. Each folder is searched as find_file does, without regard to
// case when no file has the exact name. "" when no folder has it.
std::string find_map(const std::string& scene_directory, const std::string& map_name);

}  // namespace image
