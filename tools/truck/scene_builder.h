// tools/truck/scene_builder.h: assembles meshes and their keyframer nodes.
//
// Every mesh is written in world coordinates as it stands at frame 0, with a
// mesh matrix and pivot that bring it back into its own local frame, and its
// node carries the frame-0 position, rotation and scale that put it there again:
// the file's vertices are then exactly where the keyframer puts them at rest.
#pragma once
#include <string>
#include <vector>

#include "tools/truck/geometry.h"
#include "tools/truck/shapes.h"
#include "tools/writer3ds/writer3ds.h"

namespace truck {

class SceneBuilder {
public:
    SceneBuilder();

    void add_material(const writer3ds::Material& material);

    // A mesh made of `local` (its own coordinates; `pivot` among them), hung
    // under the node `parent` (-1 for none) at `at`, with every face in
    // `material`. Returns the node id.
    int add_object(const std::string& name, const std::string& material, const Shape& local,
                   int parent, const Placement& at, Vec3 pivot = {}, uint16_t node_flags = 0);
    // A dummy node (no mesh) named `instance`.
    int add_dummy(const std::string& instance, int parent, const Placement& at);

    // Target camera with its two nodes; returns the camera node's id (the target
    // node follows it).
    int add_camera(const writer3ds::Camera& camera);
    int add_omni(const writer3ds::Light& light);
    int add_spot(const writer3ds::Light& light);  // spot node; the target node follows it
    int add_ambient(writer3ds::Rgb color);

    // The track of the node, created at its place in the usual track order
    // when the node has none yet.
    writer3ds::Track& track(int node, uint16_t type);

    writer3ds::File take();

private:
    struct Affine {
        Rotation r;
        float s = 1;
        Vec3 t;
        Vec3 apply(Vec3 v) const { return t + r.apply(v * s); }
    };
    int add_node(writer3ds::Node node, const Affine& world);
    Affine world_of(int parent, const Placement& at) const;

    writer3ds::File file_;
    std::vector<Affine> world_;  // frame-0 transform of each node, by id
};

}  // namespace truck
