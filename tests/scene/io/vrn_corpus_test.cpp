// The saved fuzz corpus of the native format: well-formed scenes of every kind
// of record, node and track, and malformed files, each loading with the result
// it was made for. Malformed input is reported, never obeyed: no count, length
// or index in a file makes the loaders allocate or read beyond what it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/scene/io/scene_files.h"

namespace scene_io_test {
namespace {

struct CorpusFile {
    const char* name;
    int code;
    const char* what;
};

// The file's name in test listings and failure messages.
void PrintTo(const CorpusFile& file, std::ostream* os) { *os << file.name; }

constexpr CorpusFile corpus_files[] = {
    {"world_only.vrn", err_ok, "header flags 1; every kind of world record"},
    {"full_scene.vrn", err_ok, "every node type and track form, splines, a loop and a spin"},
    {"dummy_hierarchy.vrn", err_ok, "a nameless dummy with a child mesh"},
    {"dangling_ids.vrn", err_ok, "face, node and morph ids that name no record"},
    {"fractional_frames.vrn", err_ok, "key frames 12.75 and 29.9"},
    {"unknown_chunks.vrn", err_ok, "unknown chunks, the last one running past the end"},
    {"record_id_minus_one.vrn", err_ok, "a camera of id -1 and a camera node bound to no record"},
    {"header_only.vrn", err_notloaded, "no world records: the motion load finds no world"},
    {"empty.vrn", err_badfile, "no header"},
    {"header_cut.vrn", err_badfile, "11 bytes of header"},
    {"chunk_header_cut.vrn", err_badfile, "a chunk header of 4 bytes"},
    {"camera_cut.vrn", err_badfile, "a camera body cut short"},
    {"body_length_short.vrn", err_badfile, "a camera whose length leaves out most of its body"},
    {"name_too_long.vrn", err_badfile, "a name of 64 bytes"},
    {"name_without_nul.vrn", err_badfile, "a name cut by the end of its chunk"},
    {"vertex_count_huge.vrn", err_badfile, "2^30 vertices in a body of a few bytes"},
    {"face_count_huge.vrn", err_badfile, "2^31 - 1 faces"},
    {"negative_counts.vrn", err_badfile, "a vertex count of -3"},
    {"face_index_out_of_range.vrn", err_badfile, "a face naming vertex 3 of 3"},
    {"face_index_negative.vrn", err_badfile, "a face naming vertex -1"},
    {"dummy_with_geometry.vrn", err_badfile, "a dummy whose counts claim vertices"},
    {"spot_light_cut.vrn", err_badfile, "a spot light without its target, cone and colour"},
    {"material_maps_cut.vrn", err_badfile, "a material cut inside its maps"},
    {"key_count_huge.vrn", err_badfile, "2^28 keys in a node of a few bytes"},
    {"key_count_negative.vrn", err_badfile, "a key count of -2"},
    {"node_tracks_cut.vrn", err_badfile, "a node cut before its tracks"},
    {"frames_cut.vrn", err_badfile, "a frames chunk of one float"},
};

class VrnCorpusTest : public testing::TestWithParam<CorpusFile> {};

TEST_P(VrnCorpusTest, LoadsWithItsExpectedResult) {
    const CorpusFile& file = GetParam();
    const std::filesystem::path path = std::filesystem::path(KELPO_VRN_CORPUS) / file.name;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    scene_init(0);
    OwnedScene loaded;
    EXPECT_EQ(scene_load(write_temp("corpus.vrn", bytes).c_str(), loaded.scene), file.code)
        << file.what;
    // A failed motion load leaves no keyframer node behind.
    if (file.code != err_ok) {
        EXPECT_EQ(loaded->keyframer, nullptr);
    }
}

// Every file of the corpus has its expected result here.
TEST(VrnCorpus, ListsEveryFileOfTheCorpus) {
    std::set<std::string> listed, present;
    for (const CorpusFile& file : corpus_files) listed.insert(file.name);
    for (const auto& entry : std::filesystem::directory_iterator(KELPO_VRN_CORPUS))
        present.insert(entry.path().filename().string());
    EXPECT_EQ(present, listed);
}

INSTANTIATE_TEST_SUITE_P(Files, VrnCorpusTest, testing::ValuesIn(corpus_files),
                         [](const testing::TestParamInfo<CorpusFile>& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace scene_io_test
