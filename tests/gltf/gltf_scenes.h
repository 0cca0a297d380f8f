// tests/gltf/gltf_scenes.h: 3DS files of our writer that the glTF tests export:
// numbers that are not finite, smoothing groups, two instances of one mesh,
// materials with every property set, and a frame range too long to sample.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/writer3ds/writer3ds.h"

namespace gltf_test {

// A cube of 8 shared corners and 12 faces, two per side in the order -x, +x,
// -y, +y, -z, +z of the file (z up), wound towards the outside, with the masks
// given (one per face; empty for none).
writer3ds::Mesh cube_mesh(const char* name, const std::vector<uint32_t>& masks);

// Vertex 0 of the cube at NaN, vertex 1's u at infinity, a position key of NaN
// at frame 50 and a camera whose fov key at frame 100 is NaN.
std::vector<uint8_t> non_finite_file();

// One cube animated by two keyframer nodes, each moved along its own path:
// without an instance name they share the object; with one, the second gets
// the engine's copy of the mesh.
std::vector<uint8_t> instances_file(bool named = false);

// A material with a texture map moved, tiled and turned, shininess, strength,
// self-illumination, transparency and two sides, on a cube.
std::vector<uint8_t> materials_file();

// A keyframer whose last frame is 0xFFFFFFFF.
std::vector<uint8_t> endless_file();

// A GltfTextureLoader that gives every map a PNG of one pixel, so that every
// material with a map is written with its texture.
int one_pixel_map(void* context, const char* map_name, uint8_t** png, size_t* png_size);

}  // namespace gltf_test
