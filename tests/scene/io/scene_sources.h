// tests/scene/io/scene_sources.h: every 3DS file at hand for the tests that
// run over all of them: the test models of assimp's package, the real-world
// corpus beside the project (when it is there), the show's truck scene and the
// small scenes of our writer.
#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace scene_io_test {

struct Source {
    std::string label;
    std::string path;                            // a file at hand, or
    std::function<std::vector<uint8_t>()> make;  // one we write
};

inline void PrintTo(const Source& s, std::ostream* os) { *os << s.label; }

// With `with_show`, the show's 1.3ds as the build wrote it into bin/ (where the
// tests run) comes first.
std::vector<Source> scene_sources(bool with_show);

// The label as a test name.
std::string test_name(const testing::TestParamInfo<Source>& info);

}  // namespace scene_io_test
