// tests/scene/io/sample_scenes.h: small scenes of our writer that between them
// use every kind of chunk the reader knows, for the comparisons with other
// readers and the reader's own tests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/writer3ds/writer3ds.h"

namespace scene_io_test {

// Two materials, a textured cube (rotated, scaled mesh matrix, pivot) under a
// dummy, a tube morphing into a display-hidden twin, a target camera with fov
// and roll tracks, an omni light, a spot light with its target and the ambient
// node; keys with spline parameters, a hide track; frames 0 to 100.
writer3ds::File feature_scene();

// The same without node id chunks, so that nodes are numbered in file order.
writer3ds::File feature_scene_without_ids();

// Meshes alone, without a keyframer section.
writer3ds::File static_scene();

using SceneMaker = std::function<std::vector<uint8_t>()>;
std::vector<std::pair<std::string, SceneMaker>> sample_scenes();

}  // namespace scene_io_test
