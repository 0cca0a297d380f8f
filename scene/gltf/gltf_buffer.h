// scene/gltf/gltf_buffer.h: the export's one binary buffer, with the buffer
// views and accessors that describe what is in it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace gltf_detail {

// glTF's enums.
constexpr int gl_float = 5126, gl_unsigned_short = 5123, gl_unsigned_int = 5125;
constexpr int gl_array_buffer = 34962, gl_element_array_buffer = 34963;
constexpr int gl_repeat = 10497, gl_mirrored_repeat = 33648;

class BufferWriter {
public:
    std::vector<uint8_t> bin;
    nlohmann::json views = nlohmann::json::array();
    nlohmann::json accessors = nlohmann::json::array();

    // Appends `size` bytes at the next multiple of 4 as a buffer view (with
    // `target` when it is not 0); its index.
    int view(const void* data, size_t size, int target);

    // Floats, `width` per element, with their bounds when asked (glTF wants
    // them for positions and animation inputs); the accessor's index.
    int floats(const std::vector<float>& data, int width, int target, bool bounds);

    // Triangle indices into `num_vertices` vertices, as 16 bits where they fit.
    int indices(const std::vector<uint32_t>& data, uint32_t num_vertices);
};

}  // namespace gltf_detail
