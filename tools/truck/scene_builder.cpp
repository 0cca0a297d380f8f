// Assembles meshes and their keyframer nodes into a scene.
#include "tools/truck/scene_builder.h"

#include <algorithm>
#include <utility>

namespace truck {

using namespace writer3ds;

namespace {

// Order of the tracks in a node chunk, as real files have them.
constexpr uint16_t track_order[] = {track_position, track_rotation, track_scale, track_fov,
                                    track_roll,     track_color,    track_morph, track_hide};

// Gives the place of a type in track_order, from 0 for position to 7 for hide. A type that isn't
// listed gets 8 and so sorts behind all the listed ones.
int rank(uint16_t type) {
    return static_cast<int>(std::find(std::begin(track_order), std::end(track_order), type) -
                            std::begin(track_order));
}

Track one_key(uint16_t type, Key key) {
    Track track;
    track.type = type;
    track.keys.push_back(std::move(key));
    return track;
}

// Every object node gets position, rotation and scale keys at frame 0: without
// a scale track an object keeps the scale (0, 0, 0) it is created with.
std::vector<Track> rest_tracks(const Placement& at) {
    // The position and scale tracks share one key builder, as both hold three numbers: a scale of
    // 2 becomes (2, 2, 2). The values are relative to the parent, not to the world.
    return {one_key(track_position, position_key(0, at.position)),
            // A key's angle turns the object by minus that angle about its axis.
            one_key(track_rotation, rotation_key(0, -at.angle, at.axis)),
            one_key(track_scale, position_key(0, {at.scale, at.scale, at.scale}))};
}

}  // namespace

// The keyframer section is created at once because add_node() and track() dereference it without
// checking.
SceneBuilder::SceneBuilder() { file_.keyframer.emplace(); }

void SceneBuilder::add_material(const Material& material) { file_.materials.push_back(material); }

// Combines a placement with its parent's stored frame-0 transform, so the parent has to be added
// before its children. With a parent at (10, 0, 0) scaled by 2 and a child at (1, 0, 0) scaled by
// 3, neither turned, the result is at (12, 0, 0) with scale 6.
SceneBuilder::Affine SceneBuilder::world_of(int parent, const Placement& at) const {
    Affine local{at.rotation(), at.scale, at.position};
    if (parent < 0) return local;
    const Affine& p = world_[static_cast<size_t>(parent)];
    Affine w;
    // Turning each column of the local rotation by the parent's gives the product of the two.
    // Scale can be kept apart as one factor because it is uniform and so commutes with rotation.
    w.r = {p.r.apply(local.r.x), p.r.apply(local.r.y), p.r.apply(local.r.z)};
    w.s = p.s * local.s;
    w.t = p.apply(local.t);
    return w;
}

// The id is the index into both the node list and world_, so the two must grow together and nodes
// may not be removed or reordered. An id already set in the node is overwritten.
int SceneBuilder::add_node(Node node, const Affine& world) {
    int id = static_cast<int>(world_.size());
    node.id = id;
    file_.keyframer->nodes.push_back(std::move(node));
    world_.push_back(world);
    return id;
}

int SceneBuilder::add_object(const std::string& name, const std::string& material,
                             const Shape& local, int parent, const Placement& at, Vec3 pivot,
                             uint16_t node_flags) {
    Affine w = world_of(parent, at);
    Mesh mesh;
    mesh.name = name;
    // Subtracting the pivot first puts the pivot point exactly on the node's world position. With
    // pivot (1, 0, 0), scale 2, no rotation and position (10, 0, 0), the vertex (3, 0, 0) lands on
    // (14, 0, 0).
    for (Vec3 v : local.vertices) mesh.vertices.push_back(w.apply(v - pivot));
    mesh.uv = local.uv;
    mesh.faces = local.faces;
    mesh.matrix.x_axis = w.r.x * w.s;
    mesh.matrix.y_axis = w.r.y * w.s;
    mesh.matrix.z_axis = w.r.z * w.s;
    // This is where the shape's own origin lands, which differs from the node's position when
    // there is a pivot. In the example above it is 10 - 1 * 2 = 8, and 8 + 3 * 2 gives the same 14
    // as the vertex.
    mesh.matrix.origin = w.t - w.r.apply(pivot) * w.s;
    FaceGroup group{material, {}};
    for (size_t i = 0; i < local.faces.size(); ++i) group.faces.push_back(static_cast<uint16_t>(i));
    mesh.groups.push_back(std::move(group));
    mesh.smoothing = true;
    file_.meshes.push_back(std::move(mesh));

    Node node;
    node.type = node_object;
    node.name = name;
    node.flags1 = node_flags;
    node.parent = static_cast<int16_t>(parent);
    node.pivot = pivot;
    node.tracks = rest_tracks(at);
    // The node's keys hold the local placement, while the world transform is kept for children
    // added later.
    return add_node(std::move(node), w);
}

// No mesh is added, and all dummies share one node name, so the instance name tells them apart.
// The world transform is still stored, which lets objects hang under a dummy.
int SceneBuilder::add_dummy(const std::string& instance, int parent, const Placement& at) {
    Node node;
    node.type = node_object;
    node.name = "$$$DUMMY";
    node.instance = instance;
    node.parent = static_cast<int16_t>(parent);
    node.pivot = Vec3{};
    node.tracks = rest_tracks(at);
    return add_node(std::move(node), world_of(parent, at));
}

// The lens must not be zero, as it divides 2400; a lens of 50 gives 48 degrees. Both nodes are
// stored with the identity transform, so a child hung under one would not have the camera's
// position in its mesh coordinates.
int SceneBuilder::add_camera(const Camera& camera) {
    file_.cameras.push_back(camera);
    Node source;
    source.type = node_camera;
    source.name = camera.name;
    // Readers turn a lens outside their table of standard lenses into the
    // field of view 2400 / lens degrees.
    source.tracks = {one_key(track_position, position_key(0, camera.position)),
                     one_key(track_fov, scalar_key(0, 2400.0f / camera.lens)),
                     one_key(track_roll, scalar_key(0, camera.bank))};
    int id = add_node(std::move(source), {});
    Node target;
    target.type = node_camera_target;
    target.name = camera.name;
    target.tracks = {one_key(track_position, position_key(0, camera.target))};
    // Added directly after the camera node, so its id is the returned id plus one. Nothing may be
    // added in between.
    add_node(std::move(target), {});
    return id;
}

int SceneBuilder::add_omni(const Light& light) {
    file_.lights.push_back(light);
    Node node;
    node.type = node_omni;
    node.name = light.name;
    node.tracks = {one_key(track_position, position_key(0, light.position)),
                   one_key(track_color, color_key(0, light.color))};
    return add_node(std::move(node), {});
}

// The source node carries position, colour and roll, while the target node has a position only.
// Both bear the light's name.
int SceneBuilder::add_spot(const Light& light) {
    file_.lights.push_back(light);
    Node source;
    source.type = node_spot;
    source.name = light.name;
    source.tracks = {one_key(track_position, position_key(0, light.position)),
                     one_key(track_color, color_key(0, light.color)),
                     one_key(track_roll, scalar_key(0, light.roll))};
    int id = add_node(std::move(source), {});
    Node target;
    target.type = node_light_target;
    target.name = light.name;
    target.tracks = {one_key(track_position, position_key(0, light.target))};
    add_node(std::move(target), {});
    return id;
}

// Ambient light gets no entry among the lights; its colour is held in this node's track alone.
int SceneBuilder::add_ambient(Rgb color) {
    Node node;
    node.type = node_ambient;
    node.name = "$AMBIENT$";
    node.tracks = {one_key(track_color, color_key(0, color))};
    return add_node(std::move(node), {});
}

// The reference points into the node's vector, so it is good only until another track is created
// for that node or another node is added. A newly created track has no keys yet.
Track& SceneBuilder::track(int node, uint16_t type) {
    auto& tracks = file_.keyframer->nodes[static_cast<size_t>(node)].tracks;
    for (Track& t : tracks)
        if (t.type == type) return t;
    // Finds the first track that ranks later and inserts before it. In a node with position,
    // rotation, scale and hide, a new morph track (6) goes in front of hide (7); with no later
    // track it goes at the end.
    auto at = std::find_if(tracks.begin(), tracks.end(),
                           [&](const Track& t) { return rank(t.type) > rank(type); });
    Track fresh;
    fresh.type = type;
    return *tracks.insert(at, fresh);
}

// Moves the file out while world_ keeps its entries, so ids and nodes no longer match; this must
// be the last call on the builder.
File SceneBuilder::take() { return std::move(file_); }

}  // namespace truck
