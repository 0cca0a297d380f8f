// Small scenes of our writer that between them use every chunk the reader knows.
#include "tests/scene/io/sample_scenes.h"

#include <cmath>

#include "tools/truck/scene_builder.h"
#include "tools/truck/shapes.h"

namespace scene_io_test {

using namespace writer3ds;

namespace {

// Builds three scenes as writer3ds::File values and offers each as a function that returns the
// finished bytes. feature_scene adds materials and objects through truck::SceneBuilder, uses the
// numbers the add calls return to set parents and reach tracks, then takes the file and edits it
// directly. The variant without ids starts from that result, while static_scene fills a File by
// hand and shares only the brick material.
Material brick() {
    Material m;
    m.name = "Brick";
    m.ambient = {0.2f, 0.1f, 0.05f};
    m.diffuse = {0.6f, 0.3f, 0.2f};
    m.specular = {0.9f, 0.9f, 0.9f};
    m.shininess = 40;
    m.shin_strength = 25;
    m.shading = shading_gouraud;
    m.two_sided = true;
    m.texture = TextureMap{"BRICK.GIF", 100, 0x10, 2, 0.5f, 0.25f, -0.5f, 30};
    return m;
}

Material glass() {
    Material m;
    m.name = "Glass";
    m.diffuse = {0.1f, 0.2f, 0.8f};
    m.transparency = 40;
    m.shading = shading_metal;
    return m;
}

}  // namespace

File feature_scene() {
    truck::SceneBuilder b;
    b.add_material(brick());
    b.add_material(glass());

    // Added before the cube because the returned number is the cube's parent; -1 here means no
    // parent.
    int pivot = b.add_dummy("Pivot", -1, {{10, -5, 2}, truck::normalized({1, 1, 1}), 0.6f, 2});
    b.track(pivot, track_rotation)
        .keys.push_back(rotation_key(50, -1.2f, truck::normalized({1, 1, 1})));
    b.track(pivot, track_rotation)
        .keys.push_back(rotation_key(100, -0.5f, truck::normalized({1, 1, 1})));

    truck::Shape cube = truck::box({-1, -1, -1}, {1, 1, 1}, 2);
    int box = b.add_object("Cube", "Brick", cube, pivot, {{3, 0, 1}, {0, 0, 1}, 0.4f, 1},
                           {0.5f, 0.25f, -0.5f});
    Track& scale = b.track(box, track_scale);
    scale.keys.push_back(position_key(60, {1, 2, 0.5f}));
    Track& pos = b.track(box, track_position);
    Key k = position_key(40, {4, 1, 2});
    // Only this key sets the spline parameters; the one at frame 100 keeps the defaults, so one
    // track holds both kinds.
    k.tension = 0.5f;
    k.continuity = -0.3f;
    k.bias = 0.2f;
    k.ease_to = 0.25f;
    k.ease_from = 0.75f;
    pos.keys.push_back(k);
    pos.keys.push_back(position_key(100, {6, -1, 0}));
    for (uint32_t f : {10u, 20u, 30u}) b.track(box, track_hide).keys.push_back(hide_key(f));

    // Both cylinders take the same 8, 2, true arguments so that their vertices pair up for the
    // morph; change them together.
    truck::Shape tube = truck::cylinder({0, 0, 0}, {0, 0, 4}, 1, 8, 2, true);
    truck::Shape bent = truck::cylinder({0, 0, 0}, {1, 0, 4}, 1.5f, 8, 2, true);
    int t = b.add_object("Tube", "Glass", tube, -1, {{-4, 2, 0}});
    b.add_object("TubeM", "Glass", bent, -1, {{-4, 2, 0}}, {}, node_hidden);
    // Morph keys refer to meshes by name, so these strings must match the names given to
    // add_object.
    b.track(t, track_morph).keys.push_back(morph_key(0, "Tube"));
    b.track(t, track_morph).keys.push_back(morph_key(50, "TubeM"));

    Camera cam;
    cam.name = "Cam1";
    cam.position = {0, -40, 10};
    cam.target = {0, 0, 0};
    cam.bank = 5;
    int c = b.add_camera(cam);
    b.track(c, track_fov).keys.push_back(scalar_key(100, 30));
    b.track(c, track_roll).keys.push_back(scalar_key(100, -10));
    b.track(c, track_position).keys.push_back(position_key(100, {20, -30, 12}));
    // Reaches the camera's target as c + 1, which relies on the builder numbering the target right
    // after its camera.
    b.track(c + 1, track_position).keys.push_back(position_key(100, {1, 1, 0}));

    Light omni;
    omni.name = "Omni1";
    omni.position = {5, 5, 20};
    omni.color = {0.8f, 0.7f, 0.6f};
    int o = b.add_omni(omni);
    b.track(o, track_color).keys.push_back(color_key(100, {0.2f, 0.4f, 0.6f}));

    Light spot;
    spot.name = "Spot1";
    spot.spot = true;
    spot.position = {-10, 10, 30};
    spot.target = {0, 0, 0};
    spot.hotspot = 20;
    spot.falloff = 40;
    spot.color = {1, 1, 0.5f};
    b.add_spot(spot);
    int ambient = b.add_ambient({0.1f, 0.1f, 0.1f});
    b.track(ambient, track_color).keys.push_back(color_key(100, {0.3f, 0.2f, 0.1f}));

    File file = b.take();
    // A second camera, without a node, with a standard lens.
    Camera still;
    still.name = "Cam2";
    still.position = {30, 30, 30};
    still.target = {0, 0, 5};
    still.lens = 50;
    file.cameras.push_back(still);
    // Face flags with the wrap bits, and a face in each material.
    Mesh& m = file.meshes[0];
    // Assignment replaces the flags the box came with: face 0 ends up with 0xB and face 1 with
    // 0x18.
    m.faces[0].flags = 0x8 | 0x3;
    m.faces[1].flags = 0x10 | 0x8;
    // Takes the first four entries out of the brick group before glass claims faces 0 to 3, so
    // that no face is in both. This needs at least four entries, listed from face 0 upwards.
    m.groups[0].faces.erase(m.groups[0].faces.begin(), m.groups[0].faces.begin() + 4);
    m.groups.push_back({"Glass", {0, 1, 2, 3}});
    return file;
}

File feature_scene_without_ids() {
    File file = feature_scene();
    // Only the ids change; parent links stay as built, so they still resolve only if the ids
    // matched the file order.
    for (Node& node : file.keyframer->nodes) node.id = -1;
    return file;
}

File static_scene() {
    File file;
    file.materials.push_back(brick());
    truck::Shape cube = truck::box({-1, -1, -1}, {1, 1, 1}, 1);
    Mesh mesh;
    mesh.name = "Plain";
    mesh.vertices = cube.vertices;
    mesh.uv = cube.uv;
    mesh.faces = cube.faces;
    FaceGroup all{"Brick", {}};
    // Puts every face in the one group; indices are stored in 16 bits, so the mesh must stay
    // within that range.
    for (size_t i = 0; i < mesh.faces.size(); ++i) all.faces.push_back(static_cast<uint16_t>(i));
    mesh.groups.push_back(all);
    mesh.matrix.origin = {0.5f, 0.5f, 0.5f};
    file.meshes.push_back(mesh);
    return file;
}

// The functions capture nothing and build their scene anew at each call.
std::vector<std::pair<std::string, SceneMaker>> sample_scenes() {
    return {
        {"features", [] { return write_file(feature_scene()); }},
        {"features_without_ids", [] { return write_file(feature_scene_without_ids()); }},
        {"static", [] { return write_file(static_scene()); }},
    };
}

}  // namespace scene_io_test
