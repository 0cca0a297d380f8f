// Texture maps are found beside the scene, then in the folders beside it, by one rule.
#include "image/map_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// Each case lays out a few one-byte files in a fresh temporary folder, asks image::find_map for a
// map name, and compares the path it returns with the expected one. The files need no picture
// data, since only the lookup is tested.
struct MapCase {
    const char* name;
    std::vector<const char*> files;  // relative to the scene's folder
    const char* map;                 // as the material names it
    const char* found;               // relative to the scene's folder; "" for none
};

// GoogleTest finds this by overload and prints the case's name in place of the struct's raw bytes.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class MapLookup : public testing::TestWithParam<MapCase> {};

TEST_P(MapLookup, FindsTheFileUsersExpect) {
    const MapCase& c = GetParam();
    TempDir dir("map-file-test");
    for (const char* file : c.files) {
        fs::create_directories((dir.path() / file).parent_path());
        dir.write(file, {1});
    }
    // An empty expectation stays empty; joined to the folder it would become a path and never
    // equal "not found".
    const std::string want = *c.found ? (dir.path() / c.found).string() : "";
    EXPECT_EQ(image::find_map(dir.path().string(), c.map), want);
}

// The layouts rule out chance: zz is created before bb yet bb wins, and textures beats maps
// although it sorts after it. The names become test names, so they keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapLookup,
    testing::Values(
        MapCase{"beside_the_scene_first", {"WOOD.GIF", "maps/WOOD.GIF"}, "WOOD.GIF", "WOOD.GIF"},
        MapCase{
            "any_case_of_file_and_folder", {"Textures/wood.gif"}, "WOOD.GIF", "Textures/wood.gif"},
        MapCase{"map_folders_before_others",
                {"a/wood.gif", "texture/wood.gif"},
                "wood.gif",
                "texture/wood.gif"},
        MapCase{"map_folders_in_their_order",
                {"maps/wood.gif", "textures/wood.gif"},
                "wood.gif",
                "textures/wood.gif"},
        MapCase{"other_folders_by_name", {"zz/wood.gif", "bb/wood.gif"}, "wood.gif", "bb/wood.gif"},
        MapCase{"directories_in_the_name_ignored",
                {"maps/wood.gif"},
                "C:\\3DS\\MAPS\\WOOD.GIF",
                "maps/wood.gif"},
        MapCase{"two_levels_down_is_not_looked_at", {"maps/old/wood.gif"}, "wood.gif", ""},
        MapCase{"a_folder_by_the_name_is_no_map", {"wood.gif/x"}, "wood.gif", ""}),
    [](const testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

}  // namespace
