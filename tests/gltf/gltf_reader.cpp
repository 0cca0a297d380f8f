// Reads a glTF 2.0 export back for the tests: JSON, binary buffer, nodes and animations.
#include "tests/gltf/gltf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace gltf_test {

// Matrix helpers and a reader that turns glTF JSON and its binary buffer into nodes and animation
// channels. from_glb and from_json both fill doc and bin before they call load, which decodes the
// channels through accessor and keeps the unposed nodes in rest_. pose starts again from rest_ and
// writes the values sampled at one time into nodes and pointers; world then multiplies transforms
// up the parent chain. So world answers for the last pose, or for the file's own values before the
// first one.
Mat4 identity() {
    Mat4 m{};
    for (int i = 0; i < 4; ++i) m[i][i] = 1;
    return m;
}

Mat4 mul(const Mat4& a, const Mat4& b) {
    // The braces zero the matrix, which the += below relies on. With column vectors, the product
    // applies b first and then a.
    Mat4 m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
}

V3 apply(const Mat4& m, const V3& p) {
    V3 o;
    // The fourth row is not read, so m must be affine, as the matrices from trs and their products
    // are.
    for (int i = 0; i < 3; ++i) o[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3];
    return o;
}

V3 apply_dir(const Mat4& m, const V3& d) {
    V3 o;
    for (int i = 0; i < 3; ++i) o[i] = m[i][0] * d[0] + m[i][1] * d[1] + m[i][2] * d[2];
    return o;
}

// Scale acts first, then rotation, then translation. The formula holds for a unit quaternion only,
// so world normalizes before calling. With q = (0, 0, 0.7071, 0.7071), r[0][0] is 0 and r[1][0] is
// 1: the x axis turns onto y.
Mat4 trs(const V3& t, const std::array<double, 4>& q, const V3& s) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    Mat4 m = identity();
    for (int i = 0; i < 3; ++i) {
        // s[j] multiplies column j, which scales along the node's own axes before they are turned.
        for (int j = 0; j < 3; ++j) m[i][j] = r[i][j] * s[j];
        m[i][3] = t[i];
    }
    return m;
}

namespace {

// Little-endian whatever the host's order. The top byte is widened to unsigned first, since
// shifting it as an int could reach the sign bit.
uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// load passes a null value for a property the node lacks, which ends in the fallback.
std::vector<double> numbers(const nlohmann::json& j, std::vector<double> fallback) {
    if (!j.is_array()) return fallback;
    return j.get<std::vector<double>>();
}

}  // namespace

File File::from_glb(const std::vector<uint8_t>& glb) {
    // 20 bytes are the 12-byte header and the head of one chunk. The length in the header must
    // equal the size exactly, so trailing bytes are refused too.
    if (glb.size() < 20 || u32(&glb[0]) != 0x46546C67 || u32(&glb[4]) != 2 ||
        u32(&glb[8]) != glb.size())
        throw std::runtime_error("not a glb of the right length");
    File f;
    size_t pos = 12;
    std::string json;
    while (pos + 8 <= glb.size()) {
        uint32_t length = u32(&glb[pos]), type = u32(&glb[pos + 4]);
        // Checked before either assign, so that no iterator runs past the data.
        if (pos + 8 + length > glb.size()) throw std::runtime_error("chunk past the end");
        if (type == 0x4E4F534A) json.assign(glb.begin() + pos + 8, glb.begin() + pos + 8 + length);
        if (type == 0x004E4942) f.bin.assign(glb.begin() + pos + 8, glb.begin() + pos + 8 + length);
        // Chunks of other types are stepped over. A second chunk of a known type would replace the
        // first.
        pos += 8 + length;
    }
    f.doc = nlohmann::json::parse(json);
    // Runs after the whole loop because the animations read their samples from bin.
    f.load();
    return f;
}

File File::from_json(const std::string& text, std::vector<uint8_t> bin) {
    File f;
    f.doc = nlohmann::json::parse(text);
    f.bin = std::move(bin);
    f.load();
    return f;
}

std::vector<double> File::accessor(int index) const {
    const auto& a = doc.at("accessors").at(index);
    const auto& v = doc.at("bufferViews").at(a.at("bufferView").get<int>());
    static const std::map<std::string, int> widths = {
        {"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}};
    // at() throws for types outside the table, the matrix types among them.
    const int width = widths.at(a.at("type").get<std::string>());
    const size_t count = a.at("count").get<size_t>();
    const int type = a.at("componentType").get<int>();
    const size_t size = type == 5126 || type == 5125 ? 4 : type == 5123 ? 2 : 1;
    // Without a byteStride the elements are packed: three floats take 4 * 3 = 12 bytes.
    const size_t stride = v.value("byteStride", size * width);
    const size_t start = v.value("byteOffset", size_t(0)) + a.value("byteOffset", size_t(0));
    // The last element needs its own bytes but not a full stride. Three elements of 12 bytes at
    // stride 16 need 2 * 16 + 12 = 44 bytes after start; an empty accessor needs none.
    if (start + (count ? (count - 1) * stride + size * width : 0) > bin.size())
        throw std::runtime_error("accessor past the buffer");
    std::vector<double> out;
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < width; ++c) {
            const uint8_t* p = &bin[start + i * stride + c * size];
            if (type == 5126) {
                float f;
                // Copied instead of cast, because p need not be aligned for a float.
                std::memcpy(&f, p, 4);
                out.push_back(f);
            } else if (type == 5125) {
                out.push_back(u32(p));
            } else if (type == 5123) {
                out.push_back(p[0] | p[1] << 8);
            } else {
                out.push_back(p[0]);
            }
        }
    return out;
}

void File::load() {
    const auto& ns = doc.value("nodes", nlohmann::json::array());
    for (const auto& n : ns) {
        Node node;
        node.name = n.value("name", "");
        node.mesh = n.value("mesh", -1);
        node.camera = n.value("camera", -1);
        if (n.contains("extensions") && n["extensions"].contains("KHR_lights_punctual"))
            node.light = n["extensions"]["KHR_lights_punctual"].value("light", -1);
        node.children = n.value("children", std::vector<int>{});
        if (n.contains("matrix")) throw std::runtime_error("matrix nodes are not read here");
        auto t = numbers(n.value("translation", nlohmann::json()), {0, 0, 0});
        auto r = numbers(n.value("rotation", nlohmann::json()), {0, 0, 0, 1});
        auto s = numbers(n.value("scale", nlohmann::json()), {1, 1, 1});
        std::copy(t.begin(), t.end(), node.t.begin());
        std::copy(r.begin(), r.end(), node.r.begin());
        std::copy(s.begin(), s.end(), node.s.begin());
        // A node's own weights take precedence over the defaults of its mesh.
        if (n.contains("weights")) {
            node.weights = n["weights"].get<std::vector<double>>();
        } else if (node.mesh >= 0 && doc["meshes"][node.mesh].contains("weights")) {
            node.weights = doc["meshes"][node.mesh]["weights"].get<std::vector<double>>();
        }
        nodes.push_back(node);
    }
    // A second pass, since a node may list children that come later in the array. at() throws on
    // an index that does not exist.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (int c : nodes[i].children) nodes.at(c).parent = int(i);
    for (const auto& anim : doc.value("animations", nlohmann::json::array())) {
        for (const auto& ch : anim.at("channels")) {
            const auto& sampler = anim.at("samplers").at(ch.at("sampler").get<int>());
            Channel c;
            const auto& target = ch.at("target");
            c.node = target.value("node", -1);
            c.path = target.at("path").get<std::string>();
            if (c.path == "pointer")
                c.pointer = target.at("extensions").at("KHR_animation_pointer").at("pointer");
            c.interpolation = sampler.value("interpolation", "LINEAR");
            for (double v : accessor(sampler.at("input").get<int>())) c.times.push_back(float(v));
            for (double v : accessor(sampler.at("output").get<int>())) c.values.push_back(float(v));
            channels.push_back(c);
        }
    }
    // Saved after the parents are linked, because pose replaces all of nodes with this copy.
    rest_ = nodes;
}

namespace {

std::vector<double> slerp(const double* a, const double* b, double t) {
    double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // q and -q are the same rotation, so b is negated when the dot product is negative.
    double sign = dot < 0 ? -1 : 1;  // the short way, as readers take it
    dot *= sign;
    double wa = 1 - t, wb = t;
    // For nearly equal rotations sin(angle) goes to 0 and the division loses its meaning; the
    // linear weights stand in for it there. At dot = 0 and t = 0.5 both weights are sin 45 / sin
    // 90 = 0.7071.
    if (dot < 0.9999999) {
        double angle = std::acos(std::min(dot, 1.0));
        wa = std::sin((1 - t) * angle) / std::sin(angle);
        wb = std::sin(t * angle) / std::sin(angle);
    }
    std::vector<double> q(4);
    for (int i = 0; i < 4; ++i) q[i] = wa * a[i] + wb * sign * b[i];
    return q;
}

std::vector<double> sample(const Channel& c, double t) {
    const size_t n = c.times.size();
    // Values per key, for instance 6 values at 2 times give 3. This also fits weights, whose width
    // is the number of morph targets. The channel needs at least one key.
    const size_t width = c.values.size() / n;
    auto row = [&](size_t i) { return &c.values[i * width]; };
    auto copy = [&](size_t i) { return std::vector<double>(row(i), row(i) + width); };
    // Before the first key and after the last the end values hold.
    if (t <= c.times[0] || n == 1) return copy(0);
    if (t >= c.times[n - 1]) return copy(n - 1);
    // upper_bound finds the first key later than t, and the one before it opens the interval. With
    // keys at 0, 1 and 2, t = 1 gives k = 1, so a STEP track already shows the new value on its
    // key.
    size_t k = std::upper_bound(c.times.begin(), c.times.end(), float(t)) - c.times.begin() - 1;
    if (c.interpolation == "STEP") return copy(k);
    double u = (t - c.times[k]) / (c.times[k + 1] - c.times[k]);
    if (c.path == "rotation") {
        std::vector<double> a(row(k), row(k) + 4), b(row(k + 1), row(k + 1) + 4);
        return slerp(a.data(), b.data(), u);
    }
    std::vector<double> out(width);
    for (size_t i = 0; i < width; ++i) out[i] = row(k)[i] + (row(k + 1)[i] - row(k)[i]) * u;
    return out;
}

}  // namespace

void File::pose(double t) {
    // Starting from the rest values makes the result independent of earlier calls, so times may
    // come in any order.
    nodes = rest_;
    pointers.clear();
    for (const Channel& c : channels) {
        std::vector<double> v = sample(c, t);
        if (c.path == "pointer") {
            pointers[c.pointer] = v;
            // A pointer channel may have no node, and at() below would throw on -1.
            continue;
        }
        Node& n = nodes.at(c.node);
        if (c.path == "translation") std::copy(v.begin(), v.end(), n.t.begin());
        if (c.path == "rotation") std::copy(v.begin(), v.end(), n.r.begin());
        if (c.path == "scale") std::copy(v.begin(), v.end(), n.s.begin());
        if (c.path == "weights") n.weights = v;
    }
}

Mat4 File::world(int node) const {
    Mat4 m = identity();
    for (int n = node; n >= 0; n = nodes[n].parent) {
        std::array<double, 4> q = nodes[n].r;
        double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // trs needs a unit quaternion, and values read from the file or set by pose need not be
        // exactly that long.
        for (double& c : q) c /= l;
        // Each parent is multiplied on the left, so the node's own transform acts first and the
        // root's last.
        m = mul(trs(nodes[n].t, q, nodes[n].s), m);
    }
    return m;
}

}  // namespace gltf_test
