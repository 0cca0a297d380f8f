// scene/gltf/gltf_sampling.h: what the export samples of the current scene (its
// objects, cameras and lights) and the curves it gets by evaluating the engine
// at every frame of the range.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "scene/gltf/gltf.h"
#include "scene/gltf/gltf_curves.h"
#include "scene/scene.h"

namespace gltf_detail {

// The curves are in glTF's axes: translation (3), rotation (a unit quaternion,
// x y z w, each on the side of the one before), scale (3).
struct ObjectEntry {
    ObjectEntry(Object* o, const TrackNode* n) : object(o), node(n) {}
    Object* object;
    const TrackNode* node;  // null for an object that no keyframer node animates
    int parent = -1;        // index of the parent entry
    int gltf_node = -1;
    int mesh_node = -1;  // the node carrying the mesh (the same node without a hide track)
    bool has_hide = false;
    Curve t{3}, r{4}, s{3}, visible{1};
    // Per frame: the morph partners and the blend, or from = to = -1.
    std::vector<Morph> morphs;
    Curve weights;  // one weight per morph target of the object's mesh
};

struct CameraEntry {
    explicit CameraEntry(Camera* c) : camera(c) {}
    Camera* camera;
    int gltf_node = -1;
    Curve t{3}, r{4}, yfov{1};
};

struct LightEntry {
    explicit LightEntry(Light* l) : light(l) {}
    Light* light;
    int gltf_node = -1;
    Curve t{3}, r{4}, color{3};
};

struct SampledScene {
    std::vector<float> frames;  // the engine's frames sampled
    std::vector<double> times;  // their times in seconds, from 0
    double size =
        1;  // the diagonal of the scene's box at the first frame; tolerances are parts of it
    std::vector<ObjectEntry> objects;  // parents before their children
    std::vector<CameraEntry> cameras;
    std::vector<LightEntry> lights;
    // The world ids of the objects each object's mesh morphs towards.
    std::map<const Object*, std::vector<int32_t>> morph_targets;
};

// Samples `scene` (the current one) over the options' frames; on return it is
// evaluated at the frame it was at before. err_badparam or err_badframe for
// options out of range, err_noframes for frames asked of a scene without a
// keyframer.
int sample_scene(Scene* scene, const GltfOptions& options, SampledScene* out);

// The object of world id `id` when it can be a morph target of `object` (it has
// at least as many vertices and faces), else null.
const Object* morph_partner(int32_t id, const Object* object);

}  // namespace gltf_detail
