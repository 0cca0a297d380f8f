// tests/gltf/gltf_reader.h: a small glTF 2.0 reader of its own for the tests:
// the JSON and the binary buffer, node transforms and animation channels
// evaluated at a time, independently of the writer's code.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gltf_test {

using Mat4 = std::array<std::array<double, 4>, 4>;  // [row][column]
using V3 = std::array<double, 3>;

Mat4 identity();
Mat4 mul(const Mat4& a, const Mat4& b);
V3 apply(const Mat4& m, const V3& p);                                // with translation
V3 apply_dir(const Mat4& m, const V3& d);                            // without
Mat4 trs(const V3& t, const std::array<double, 4>& q, const V3& s);  // q is x, y, z, w

struct Node {
    std::string name;
    int mesh = -1, camera = -1, light = -1, parent = -1;
    std::vector<int> children;
    V3 t{0, 0, 0}, s{1, 1, 1};
    std::array<double, 4> r{0, 0, 0, 1};
    std::vector<double> weights;
};

struct Channel {
    int node = -1;
    std::string path;     // translation, rotation, scale, weights, pointer
    std::string pointer;  // for path "pointer"
    std::string interpolation;
    std::vector<float> times, values;
};

class File {
public:
    // A .glb in memory, or .gltf JSON with the bytes of its one buffer.
    static File from_glb(const std::vector<uint8_t>& glb);
    static File from_json(const std::string& text, std::vector<uint8_t> bin);

    nlohmann::json doc;
    std::vector<uint8_t> bin;
    std::vector<Node> nodes;  // as posed by the last pose()
    std::vector<Channel> channels;
    std::map<std::string, std::vector<double>> pointers;  // animated values by pointer

    // An accessor's elements as doubles, normalized integers left as they are.
    std::vector<double> accessor(int index) const;
    // Every node and pointer at time t (seconds): channels applied over the
    // nodes' own values.
    void pose(double t);
    Mat4 world(int node) const;

private:
    void load();
    std::vector<Node> rest_;
};

}  // namespace gltf_test
