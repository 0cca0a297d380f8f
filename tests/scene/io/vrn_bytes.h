// tests/scene/io/vrn_bytes.h: native scene files built byte by byte from the
// format's layout, for the tests of its saver and loaders.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace scene_io_test {

// Little-endian fields of a chunk body or of a whole file.
class VrnBytes {
public:
    VrnBytes& i32(int32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
        return *this;
    }
    VrnBytes& u16(uint16_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    VrnBytes& f32(float v) {
        int32_t raw;
        std::memcpy(&raw, &v, sizeof raw);
        return i32(raw);
    }
    VrnBytes& floats(std::initializer_list<float> vs) {
        for (float v : vs) f32(v);
        return *this;
    }
    VrnBytes& ints(std::initializer_list<int32_t> vs) {
        for (int32_t v : vs) i32(v);
        return *this;
    }
    VrnBytes& name(const std::string& s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
        return *this;
    }
    VrnBytes& raw(const std::vector<uint8_t>& b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    // The magic, version 1 and the flags.
    VrnBytes& header(int32_t flags) {
        raw({'V', 'N', 0, 0});
        return ints({1, flags});
    }
    // A chunk with its true body length.
    VrnBytes& chunk(uint16_t id, const VrnBytes& body) {
        return chunk(id, static_cast<uint32_t>(body.bytes().size()), body);
    }
    // A chunk whose length field says `length`, whatever the body holds.
    VrnBytes& chunk(uint16_t id, uint32_t length, const VrnBytes& body) {
        u16(id);
        i32(static_cast<int32_t>(length));
        return raw(body.bytes());
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Bodies of the format's records, field by field in file order.
inline VrnBytes camera_body(const std::string& name, int32_t id) {
    VrnBytes b;
    b.name(name).ints({id, -1, -1}).floats({0, 0, 0, 0, 0, 10, 60, 0});
    return b;
}

inline VrnBytes ambient_body(const std::string& name, int32_t id) {
    VrnBytes b;
    b.name(name).i32(id).floats({0.1f, 0.2f, 0.3f});
    return b;
}

// A mesh of the given vertices (x, y, z, u, v each) and faces (a, b, c, flags,
// material each).
inline VrnBytes object_body(const std::string& name, int32_t id, int32_t flags,
                            const std::vector<std::vector<float>>& vertices,
                            const std::vector<std::vector<int32_t>>& faces) {
    VrnBytes b;
    b.name(name).ints(
        {id, -1, static_cast<int32_t>(vertices.size()), static_cast<int32_t>(faces.size()), flags});
    b.floats({0, 0, 0});
    for (const auto& v : vertices)
        for (float f : v) b.f32(f);
    for (const auto& f : faces)
        for (int32_t i : f) b.i32(i);
    return b;
}

}  // namespace scene_io_test
