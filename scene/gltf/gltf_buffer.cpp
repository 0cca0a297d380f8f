// Lays the export's numbers into its binary buffer and describes them.
#include "scene/gltf/gltf_buffer.h"

#include <algorithm>

namespace gltf_detail {

using json = nlohmann::json;

// Appends a copy of the bytes and returns the new view's index, so the caller's data may go away
// afterwards. A target of 0 is left out of the JSON.
int BufferWriter::view(const void* data, size_t size, int target) {
    while (bin.size() % 4) bin.push_back(0);
    // The offset is taken after padding and before the bytes go in: after 6 bytes of indices the
    // next view starts at 8, while the earlier byteLength stays 6.
    json v = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}};
    if (target) v["target"] = target;
    const auto* bytes = static_cast<const uint8_t*>(data);
    bin.insert(bin.end(), bytes, bytes + size);
    views.push_back(v);
    return int(views.size()) - 1;
}

// The data holds width numbers per element, one element after another, with width from 1 to 4: 12
// floats of width 3 make 4 VEC3 elements.
int BufferWriter::floats(const std::vector<float>& data, int width, int target, bool bounds) {
    static const char* types[] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
    const size_t count = data.size() / width;
    json a = {{"bufferView", view(data.data(), data.size() * 4, target)},
              {"componentType", gl_float},
              {"count", count},
              {"type", types[width]}};
    // Bounds are kept per component. Empty data gets none, as there is no first element to start
    // from.
    if (bounds && count) {
        std::vector<float> lo(data.begin(), data.begin() + width), hi = lo;
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < width; ++c) {
                lo[c] = std::min(lo[c], data[i * width + c]);
                hi[c] = std::max(hi[c], data[i * width + c]);
            }
        a["min"] = lo;
        a["max"] = hi;
    }
    accessors.push_back(a);
    return int(accessors.size()) - 1;
}

int BufferWriter::indices(const std::vector<uint32_t>& data, uint32_t num_vertices) {
    json a = {{"componentType", gl_unsigned_int}, {"count", data.size()}, {"type", "SCALAR"}};
    // With 65535 vertices the highest index is 65534, which leaves out 65535, the value glTF
    // reserves for primitive restart.
    if (num_vertices <= 65535) {
        // Narrowing loses nothing as long as every index is below num_vertices.
        std::vector<uint16_t> small(data.begin(), data.end());
        a["bufferView"] = view(small.data(), small.size() * 2, gl_element_array_buffer);
        a["componentType"] = gl_unsigned_short;
    } else {
        a["bufferView"] = view(data.data(), data.size() * 4, gl_element_array_buffer);
    }
    accessors.push_back(a);
    return int(accessors.size()) - 1;
}

}  // namespace gltf_detail
