// Small scenes of our writer for the glTF export's tests.
#include "tests/gltf/gltf_scenes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace gltf_test {

using namespace writer3ds;

namespace {

// Builds the small 3DS scenes in memory as variations of one cube. cube_file joins the mesh from
// cube_mesh, the material from plain and a keyframer node from object_node; each scene function
// changes that file and returns the bytes of write_file. The parts are tied by name and position:
// the face group names the material, the node bears the mesh's name, and the position track comes
// first. one_pixel_map stands apart, as a texture callback.
Vec3 corner(int i) { return {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f}; }

Material plain() {
    Material m;
    m.name = "Plain";
    m.diffuse = {0.5f, 0.5f, 0.5f};
    return m;
}

Node object_node(int id, const std::string& name, Vec3 at) {
    Node n;
    n.id = id;
    n.name = name;
    n.pivot = Vec3{};
    // Each track holds one key at frame 0, so the object stands still until a caller adds keys.
    // Rotation is by angle 0 about z, scale is 1.
    Track pos{track_position, 0, {position_key(0, at)}};
    Track rot{track_rotation, 0, {rotation_key(0, 0, {0, 0, 1})}};
    Track scale{track_scale, 0, {position_key(0, {1, 1, 1})}};
    // The position track must stay first: the scenes below add their keys to tracks[0].
    n.tracks = {pos, rot, scale};
    return n;
}

File cube_file(const char* name) {
    File f;
    f.materials.push_back(plain());
    f.meshes.push_back(cube_mesh(name, {}));
    f.keyframer = Keyframer{};
    // Id 0 is taken here; nodes that a scene adds go on from 1.
    f.keyframer->nodes.push_back(object_node(0, name, {0, 0, 0}));
    return f;
}

}  // namespace

Mesh cube_mesh(const char* name, const std::vector<uint32_t>& masks) {
    Mesh m;
    m.name = name;
    // Bits 0, 1 and 2 of a corner's index choose the positive side in x, y and z: corner 5 is (1,
    // -1, 1).
    for (int i = 0; i < 8; ++i) m.vertices.push_back(corner(i));
    m.uv.assign(8, {0.5f, 0.5f});
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // The side's four corners around it, in order.
            const int bit = 1 << axis, a = 1 << ((axis + 1) % 3), b = 1 << ((axis + 2) % 3);
            // For axis 0 on the far side, bit, a and b are 1, 2 and 4, so the corners are 1, 3, 7,
            // 5, counter-clockwise seen from outside. The near side starts as 0, 2, 6, 4 and
            // becomes 0, 4, 6, 2.
            const int base = side ? bit : 0;
            int q[4] = {base, base | a, base | a | b, base | b};
            if (!side) std::swap(q[1], q[3]);  // wound the other way round on the near side
            m.faces.push_back({uint16_t(q[0]), uint16_t(q[1]), uint16_t(q[2]), 7});
            m.faces.push_back({uint16_t(q[0]), uint16_t(q[2]), uint16_t(q[3]), 7});
        }
    // The group's name must match the material made by plain.
    FaceGroup all{"Plain", {}};
    for (size_t i = 0; i < m.faces.size(); ++i) all.faces.push_back(uint16_t(i));
    m.groups.push_back(all);
    m.smoothing_masks = masks;
    return m;
}

std::vector<uint8_t> non_finite_file() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    File f = cube_file("Broken");
    f.meshes[0].vertices[0].x = nan;
    f.meshes[0].uv[1][0] = std::numeric_limits<float>::infinity();
    // This reference points into the nodes vector, so its keys are added before the push_backs
    // below, which may move the nodes.
    Track& pos = f.keyframer->nodes[0].tracks[0];
    // The bad key lies between finite ones at frames 0 and 100.
    pos.keys.push_back(position_key(50, {nan, 0, 0}));
    pos.keys.push_back(position_key(100, {10, 0, 0}));
    Camera c;
    c.name = "Cam";
    c.position = {0, -20, 5};
    f.cameras.push_back(c);
    Node cam;
    cam.type = node_camera;
    cam.id = 1;
    cam.name = "Cam";
    cam.tracks = {{track_position, 0, {position_key(0, c.position)}},
                  {track_fov, 0, {scalar_key(0, 45), scalar_key(100, nan)}},
                  {track_roll, 0, {scalar_key(0, 0)}}};
    Node target;
    target.type = node_camera_target;
    target.id = 2;
    // Camera and target nodes share the camera's name and differ by type.
    target.name = "Cam";
    target.tracks = {{track_position, 0, {position_key(0, c.target)}}};
    f.keyframer->nodes.push_back(cam);
    f.keyframer->nodes.push_back(target);
    return write_file(f);
}

std::vector<uint8_t> instances_file(bool named) {
    File f = cube_file("Cube");
    // Same name as the first node, but its own id and place.
    Node second = object_node(1, "Cube", {5, 0, 0});
    if (named) second.instance = "Other";
    // The second cube moves along y and the first along z, so a mix-up of the two tracks would
    // show.
    second.tracks[0].keys.push_back(position_key(100, {5, 8, 0}));
    f.keyframer->nodes[0].tracks[0].keys.push_back(position_key(100, {0, 0, 4}));
    f.keyframer->nodes.push_back(second);
    return write_file(f);
}

std::vector<uint8_t> materials_file() {
    File f = cube_file("Cube");
    Material& m = f.materials[0];
    // Neighbouring numbers differ throughout, here and in the map below, so that swapped channels
    // or axes would show.
    m.ambient = {0.1f, 0.2f, 0.3f};
    m.specular = {0.9f, 0.8f, 0.7f};
    m.shininess = 60;
    m.shin_strength = 30;
    m.transparency = 25;
    m.two_sided = true;
    m.texture = TextureMap{"MAP.GIF", 100, 0, 4, 2, 0.25f, -0.5f, -30};
    return write_file(f);
}

std::vector<uint8_t> endless_file() {
    File f = cube_file("Cube");
    // Only the range is huge: the tracks still have their single key at frame 0.
    f.keyframer->length = 0xFFFFFFFFu;
    f.keyframer->end = 0xFFFFFFFFu;
    return write_file(f);
}

int one_pixel_map(void*, const char*, uint8_t** png, size_t* png_size) {
    static const uint8_t one_pixel[] = {
        0x89, 'P',  'N',  'G',  13,   10,  26,  10,  0,   0,    0,    13,   'I',  'H',
        'D',  'R',  0,    0,    0,    1,   0,   0,   0,   1,    8,    2,    0,    0,
        0,    0x90, 0x77, 0x53, 0xDE, 0,   0,   0,   12,  'I',  'D',  'A',  'T',  8,
        0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0,   0,   3,   1,   1,    0,    0x18, 0xDD, 0x8D,
        0xB0, 0,    0,    0,    0,    'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    *png = static_cast<uint8_t*>(std::malloc(sizeof one_pixel));
    // On failure *png is null and *png_size is left as it was.
    if (!*png) return 1;
    // The caller gets a malloc'ed block of its own, never the static array.
    std::memcpy(*png, one_pixel, sizeof one_pixel);
    *png_size = sizeof one_pixel;
    return 0;
}

}  // namespace gltf_test
