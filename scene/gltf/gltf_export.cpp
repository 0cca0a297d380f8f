// Writes the sampled scene as a glTF 2.0 document in memory: the node tree,
// cameras, lights and the animation.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scene/gltf/gltf.h"
#include "scene/gltf/gltf_axes.h"
#include "scene/gltf/gltf_buffer.h"
#include "scene/gltf/gltf_curves.h"
#include "scene/gltf/gltf_detail.h"
#include "scene/gltf/gltf_finite.h"
#include "scene/gltf/gltf_materials.h"
#include "scene/gltf/gltf_meshes.h"
#include "scene/gltf/gltf_names.h"
#include "scene/gltf/gltf_sampling.h"
#include "scene/scene.h"

namespace {

using json = nlohmann::json;
using namespace gltf_detail;

json vec3_json(const float* v) { return json::array({float(v[0]), float(v[1]), float(v[2])}); }

// A row of numbers that are finite as the floats glTF holds.
bool finite_row(const float* v, int width) {
    // Infinity counts as unusable too: a double above roughly 3.4e38 turns infinite when
    // Curve::add narrows it to float, so it is turned away here just like a NaN.
    for (int i = 0; i < width; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// A curve's value at rest: its first finite sample, else `fallback`.
const float* rest(const Curve& c, const float* fallback) {
    // The result points into the curve or is `fallback` itself, so neither may go away before the
    // numbers are copied, and `fallback` must hold c.width of them. With rows NaN, 2, 3 the rest
    // value is 2; a curve without rows gives the fallback.
    for (size_t k = 0; k < c.frames(); ++k)
        if (finite_row(c.row(k), c.width)) return c.row(k);
    return fallback;
}

// Quaternions are x, y, z, w, as glTF stores them, so the one that turns nothing has its 1 last.
constexpr float no_move[3] = {0, 0, 0}, no_turn[4] = {0, 0, 0, 1}, unit_scale[3] = {1, 1, 1};

json quat_json(const float* q) {
    return json::array({float(q[0]), float(q[1]), float(q[2]), float(q[3])});
}

// The target carries no node: the property is found by its JSON pointer alone. finish() looks for
// the path "pointer" to decide whether the extension has to be declared.
json pointer_target(const std::string& pointer) {
    return {{"path", "pointer"},
            {"extensions", {{"KHR_animation_pointer", {{"pointer", pointer}}}}}};
}

// Holds the state of one export. run() samples the scene into s_, then the node passes append to
// doc_ and w_ and write each entry's node index back into s_, where motion() picks it up to aim
// its channels. finish() assembles the document from what has gathered, and warn() reports the
// losses counted on the way. An exporter serves one run: finish() moves the buffer and the images
// out when it writes side files.
class Exporter {
public:
    Exporter(Scene* scene, const GltfOptions& options, const char* stem)
        : scene_(scene),
          options_(options),
          stem_(stem ? stem : ""),
          binary_(stem == nullptr),
          materials_(options_, stem_, binary_, w_, doc_) {}

    int run(GltfDocument* out);

private:
    Scene* scene_;
    GltfOptions options_;
    std::string stem_;
    bool binary_;
    // Filled by sample_scene(); the node passes then set gltf_node and mesh_node in its entries,
    // so those are meaningful only after build_nodes() has passed them.
    SampledScene s_;
    BufferWriter w_;
    json doc_;
    // Must stay declared below options_, stem_, binary_, w_ and doc_: members are built in
    // declaration order, and its constructor is handed all five.
    MaterialWriter materials_;
    std::map<const Object*, int> meshes_;
    std::map<uint64_t, std::vector<const Object*>> by_geometry_;  // written meshes
    std::map<const void*, Repairs> repairs_;                      // by the record they concern
    // Uses the same record pointers as repairs_, so that warn() can join the two.
    std::map<const void*, int64_t> keys_skipped_;
    json roots_ = json::array();
    json animation_channels_ = json::array();
    json animation_samplers_ = json::array();
    // From the list of frames a channel is kept at to the accessor that holds their times.
    std::map<std::vector<uint32_t>, int> inputs_;

    int mesh_index(const Object* object);
    size_t buffer_bound() const;
    void build_nodes();
    void object_nodes();
    void mesh_node(size_t i, int mesh, std::vector<std::vector<int>>& children);
    void camera_nodes();
    void light_nodes();
    void motion();
    void channel(const Curve& c, Interp interp, double tol, const json& target, const void* record);
    void warn();
    void finish(GltfDocument* out);
};

int Exporter::mesh_index(const Object* o) {
    auto found = meshes_.find(o);
    // A negative entry is treated as not found, so an object whose mesh came to nothing is tried
    // again if it turns up once more.
    if (found != meshes_.end() && found->second >= 0) return found->second;
    // Copies of one mesh (instances) share the glTF mesh of the first; a mesh
    // with morph targets is its object's own.
    const std::vector<int32_t>& targets = s_.morph_targets[o];
    // The digest only narrows the search; same_geometry() decides, since different meshes may
    // share a digest. The 0 used for an object with morph targets is never looked up or stored.
    const uint64_t digest = targets.empty() ? geometry_digest(o) : 0;
    if (targets.empty())
        for (const Object* other : by_geometry_[digest])
            if (same_geometry(o, other)) return meshes_[o] = meshes_[other];
    const int mesh = write_mesh(o, targets, w_, materials_, doc_["meshes"], &repairs_[o]);
    meshes_[o] = mesh;
    // Only a mesh that was really written is offered for sharing. An object that found a match
    // returned earlier, so each shared mesh is listed once, under the first object that had it.
    if (targets.empty() && mesh >= 0) by_geometry_[digest].push_back(o);
    return mesh;
}

// At least the bytes the meshes and the motion put into the buffer (texture
// maps aside), so that a long animation's samples are laid in once rather than
// copied each time the buffer outgrows itself.
size_t Exporter::buffer_bound() const {
    // Four bytes for each number of a row and for its time, plus 16 to cover the padding between
    // views. A rotation curve of 100 rows gives 100 * (4 + 1) * 4 + 16 = 2016. It stays an upper
    // bound because channel() can only drop rows or share times.
    auto curve = [](const Curve& c) { return c.frames() * (size_t(c.width) + 1) * 4 + 16; };
    size_t bytes = 0;
    for (const ObjectEntry& e : s_.objects) {
        const Object* o = e.object;
        auto targets = s_.morph_targets.find(o);
        // The base shape counts as one, and each morph target adds 12 bytes per vertex. With two
        // targets, 1000 vertices come to 1000 * (32 + 36) + 64 = 68064 bytes.
        const size_t shapes = 1 + (targets == s_.morph_targets.end() ? 0 : targets->second.size());
        if (o->vertices) bytes += size_t(std::max(o->num_vertices, 0)) * (32 + 12 * shapes) + 64;
        // Three indices of 32 bits per face, the wider of the two forms BufferWriter::indices
        // chooses from.
        if (o->faces) bytes += size_t(std::max(o->num_faces, 0)) * 12 + 16;
        // The hide track's scale is written with three numbers a sample.
        bytes += curve(e.t) + curve(e.r) + curve(e.s) + curve(e.visible) * 3 + curve(e.weights);
    }
    for (const CameraEntry& e : s_.cameras) bytes += curve(e.t) + curve(e.r) + curve(e.yfov);
    for (const LightEntry& e : s_.lights) bytes += curve(e.t) + curve(e.r) + curve(e.color);
    return bytes;
}

// Writes a curve as a channel, or nothing when it is constant. Samples that
// are not finite are left out (counted for `record`'s warning).
void Exporter::channel(const Curve& all, Interp interp, double tol, const json& target,
                       const void* record) {
    // One row cannot move anything, and its value is already on the node, camera or light through
    // rest().
    if (all.width == 0 || all.frames() < 2) return;
    size_t dropped = 0;
    for (size_t k = 0; k < all.frames(); ++k) dropped += !finite_row(all.row(k), all.width);
    Curve finite_part(all.width);
    if (dropped) {
        // Adds up over all the curves of a record, and over all entries of one object, so warn()
        // can give a single total. It counts rows, not numbers: a translation with two bad
        // coordinates in one row is one sample.
        repairs_[record].samples += int64_t(dropped);
        for (size_t k = 0; k < all.frames(); ++k)
            if (finite_row(all.row(k), all.width)) {
                finite_part.v.insert(finite_part.v.end(), all.row(k), all.row(k) + all.width);
                // The surviving rows keep their own frame numbers, so the others do not shift in
                // time; the reader interpolates across the gap.
                finite_part.at.push_back(all.at[k]);
            }
        // The losses are already counted, so the warning still comes although no channel does. The
        // property stays at its first finite sample, if there is one.
        if (finite_part.frames() < 2) return;
    }
    const Curve& c = dropped ? finite_part : all;
    std::vector<size_t> kept = kept_samples(c, s_.times, interp, tol);
    // Constant within the tolerance: the rest value written earlier is this curve's first row, so
    // nothing is lost by leaving the channel out.
    if (kept.empty()) return;
    // Channels kept at the same frames share their times.
    std::vector<uint32_t> frames;
    frames.reserve(kept.size());
    // kept holds row numbers of `c`, which differ from frames once rows are missing. With at = {0,
    // 1, 3} and kept = {0, 2}, the frames are {0, 3}.
    for (size_t k : kept) frames.push_back(c.at[k]);
    auto in = inputs_.find(frames);
    int input;
    if (in != inputs_.end()) {
        input = in->second;
    } else {
        std::vector<float> t;
        t.reserve(frames.size());
        for (uint32_t f : frames) t.push_back(float(s_.times[f]));
        input = w_.floats(t, 1, 0, true);
        inputs_[frames] = input;
    }
    std::vector<float> values;
    values.reserve(kept.size() * c.width);
    for (size_t k : kept)
        for (int i = 0; i < c.width; ++i) values.push_back(float(c.row(k)[i]));
    // Morph weights are scalars, one per target for each time.
    const int width = target.value("path", "") == "weights" ? 1 : c.width;
    int output = w_.floats(values, width, 0, false);
    animation_samplers_.push_back({{"input", input},
                                   {"output", output},
                                   {"interpolation", interp == Interp::step ? "STEP" : "LINEAR"}});
    animation_channels_.push_back(
        {{"sampler", int(animation_samplers_.size()) - 1}, {"target", target}});
}

void Exporter::build_nodes() {
    // The order matters. The three passes fill roots_, which is copied into the scene right after
    // them, and give out the node indices motion() needs. A root added later would not be in the
    // scene.
    object_nodes();
    camera_nodes();
    light_nodes();
    doc_["scenes"] = json::array({{{"nodes", roots_}}});
    doc_["scene"] = 0;
    motion();
}

void Exporter::object_nodes() {
    json& nodes = doc_["nodes"];
    // Indexed by the entry's place in s_.objects, as e.parent is, while the values are glTF node
    // numbers. The two drift apart once a mesh gets a node of its own: if object 0 takes nodes 0
    // and 1, object 1 is node 2.
    std::vector<std::vector<int>> children(s_.objects.size());
    for (size_t i = 0; i < s_.objects.size(); ++i) {
        ObjectEntry& e = s_.objects[i];
        const Object* o = e.object;
        json node = json::object();
        if (o->name) node["name"] = utf8_name(o->name);
        node["translation"] = vec3_json(rest(e.t, no_move));
        node["rotation"] = quat_json(rest(e.r, no_turn));
        node["scale"] = vec3_json(rest(e.s, unit_scale));
        // Taken before the push, so it is the position the node is about to get.
        e.gltf_node = int(nodes.size());
        nodes.push_back(node);
        if (e.parent >= 0)
            children[e.parent].push_back(e.gltf_node);
        else
            roots_.push_back(e.gltf_node);
        const int mesh = (o->flags & object_dummy) ? -1 : mesh_index(o);
        if (mesh >= 0) mesh_node(i, mesh, children);
    }
    // Child lists are written only when all objects are through, since a later object or a
    // separate mesh node can still add to them. Nodes without children get no list, because glTF
    // does not allow an empty one.
    for (size_t i = 0; i < s_.objects.size(); ++i)
        if (!children[i].empty()) nodes[s_.objects[i].gltf_node]["children"] = children[i];
}

// Puts the mesh on the object's node, or on a child node of its own when the
// object is ever hidden: hiding scales that node to nothing, so that the
// object's children stay in view.
void Exporter::mesh_node(size_t i, int mesh, std::vector<std::vector<int>>& children) {
    json& nodes = doc_["nodes"];
    ObjectEntry& e = s_.objects[i];
    const Object* o = e.object;
    // The mesh may sit on the object's own node only if its visibility was sampled, never changes
    // and is exactly 1. An object hidden for the whole range is constant too, but at 0, and so
    // takes the other branch.
    const bool always_shown = e.visible.frames() &&
                              kept_samples(e.visible, s_.times, Interp::step, 0).empty() &&
                              e.visible.row(0)[0] == 1.0;
    if (always_shown && !e.has_hide) {
        e.mesh_node = e.gltf_node;
        nodes[e.gltf_node]["mesh"] = mesh;
    } else {
        json m = {{"mesh", mesh}};
        if (o->name) m["name"] = utf8_name(o->name) + " (mesh)";
        const float shown = float(e.visible.row(0)[0]);
        m["scale"] = {shown, shown, shown};
        // Differs from gltf_node in this branch, which is how motion() knows that there is a node
        // to hang the hide track on.
        e.mesh_node = int(nodes.size());
        nodes.push_back(m);
        children[i].push_back(e.mesh_node);
    }
    if (e.weights.width) {
        // Has to outlive `w`, which points into it when no row of the weights is finite.
        const std::vector<float> none(size_t(e.weights.width), 0.0f);
        const float* w = rest(e.weights, none.data());
        nodes[e.mesh_node]["weights"] = std::vector<float>(w, w + e.weights.width);
    }
}

void Exporter::camera_nodes() {
    json& nodes = doc_["nodes"];
    for (size_t i = 0; i < s_.cameras.size(); ++i) {
        CameraEntry& e = s_.cameras[i];
        const float standard_fov = float(vertical_fov(45, options_.aspect));
        // The clip range follows the scene's size, within what a float holds.
        const double zfar = std::min(s_.size * 100, double(FLT_MAX));
        // Both cases keep far / near at 100000. A scene of size 50 gets 5000 and 0.05; when the
        // far plane is cut to FLT_MAX, the near one is derived from the cut value so that the
        // ratio holds.
        const double znear = zfar < s_.size * 100 ? zfar * 1e-5 : s_.size * 1e-3;
        json camera = {{"type", "perspective"},
                       {"perspective",
                        {{"yfov", rest(e.yfov, &standard_fov)[0]},
                         {"aspectRatio", options_.aspect},
                         {"znear", float(znear)},
                         {"zfar", float(zfar)}}}};
        if (e.camera->name) camera["name"] = utf8_name(e.camera->name);
        doc_["cameras"].push_back(camera);
        // Each pass of the loop adds exactly one camera, so `i` is also its index in the document;
        // the yfov pointer in motion() relies on the same match.
        json node = {{"camera", int(i)},
                     {"translation", vec3_json(rest(e.t, no_move))},
                     {"rotation", quat_json(rest(e.r, no_turn))}};
        if (e.camera->name) node["name"] = utf8_name(e.camera->name);
        e.gltf_node = int(nodes.size());
        roots_.push_back(e.gltf_node);
        nodes.push_back(node);
    }
}

void Exporter::light_nodes() {
    json& nodes = doc_["nodes"];
    for (size_t i = 0; i < s_.lights.size(); ++i) {
        LightEntry& e = s_.lights[i];
        const Light* l = e.light;
        json light = {{"color", vec3_json(rest(e.color, unit_scale))}, {"intensity", 1.0}};
        if (l->kind == light_spot) {
            // Hotspot and falloff are whole cone angles in degrees; glTF wants
            // half angles in radians, the inner one strictly smaller. A cone
            // that is not a number is a wide one.
            const double falloff = std::isfinite(l->falloff) ? l->falloff : 180.0;
            const double hotspot = std::isfinite(l->hotspot) ? l->hotspot : 0.0;
            // Dividing by 360 halves the angle and turns it to radians at once: a falloff of 60
            // degrees gives 0.5236, or 30 degrees. The lower limit keeps the outer angle above
            // zero, which leaves room for a smaller inner one even when both inputs are 0. A
            // hotspot equal to the falloff is pulled in to 0.999 of it.
            double outer = std::clamp(falloff * pi_d / 360.0, 1e-4, pi_d / 2);
            double inner = std::clamp(hotspot * pi_d / 360.0, 0.0, outer * 0.999);
            light["type"] = "spot";
            light["spot"] = {{"innerConeAngle", float(inner)}, {"outerConeAngle", float(outer)}};
        } else {
            light["type"] = "point";
        }
        if (l->name) light["name"] = utf8_name(l->name);
        // Adding keys to doc_ here leaves the `nodes` reference valid, as the JSON library keeps
        // object members in a std::map by default. The light's place in this list is `i`, which
        // the node below and the color pointer in motion() use.
        doc_["extensions"]["KHR_lights_punctual"]["lights"].push_back(light);
        json node = {{"translation", vec3_json(rest(e.t, no_move))},
                     {"extensions", {{"KHR_lights_punctual", {{"light", int(i)}}}}}};
        // A point light shines alike in all directions, so its turn is left out here and in
        // motion().
        if (l->kind == light_spot) node["rotation"] = quat_json(rest(e.r, no_turn));
        if (l->name) node["name"] = utf8_name(l->name);
        e.gltf_node = int(nodes.size());
        roots_.push_back(e.gltf_node);
        nodes.push_back(node);
    }
}

void Exporter::motion() {
    // Positions are judged relative to the scene: at size 200 a sample may be 0.0002 off.
    // Quaternions, scales, weights, colors and angles do not grow with the scene and use a fixed
    // tolerance.
    const double move_tol = 1e-6 * s_.size;
    const double unit_tol = 1e-6;
    for (ObjectEntry& e : s_.objects) {
        if (!e.node) continue;
        const void* o = e.object;
        const int node = e.gltf_node;
        channel(e.t, Interp::linear, move_tol, {{"node", node}, {"path", "translation"}}, o);
        channel(e.r, Interp::slerp, unit_tol, {{"node", node}, {"path", "rotation"}}, o);
        channel(e.s, Interp::linear, unit_tol, {{"node", node}, {"path", "scale"}}, o);
        if (e.mesh_node >= 0 && e.mesh_node != e.gltf_node) {
            // One visibility number becomes an equal scale on three axes, with the frames carried
            // over. Stepping with no tolerance keeps just the first row and each change: 1, 1, 0,
            // 0, 1 is written at rows 0, 2 and 4.
            Curve scale{3};
            for (size_t k = 0; k < e.visible.frames(); ++k) {
                double v = e.visible.row(k)[0];
                scale.add(e.visible.at[k], {v, v, v});
            }
            channel(scale, Interp::step, 0, {{"node", e.mesh_node}, {"path", "scale"}}, o);
        }
        if (e.weights.width && e.mesh_node >= 0)
            channel(e.weights, Interp::linear, unit_tol,
                    {{"node", e.mesh_node}, {"path", "weights"}}, o);
    }
    for (size_t i = 0; i < s_.cameras.size(); ++i) {
        const CameraEntry& e = s_.cameras[i];
        const int node = e.gltf_node;
        channel(e.t, Interp::linear, move_tol, {{"node", node}, {"path", "translation"}}, e.camera);
        channel(e.r, Interp::slerp, unit_tol, {{"node", node}, {"path", "rotation"}}, e.camera);
        // The field of view belongs to the camera, not to a node, and glTF's own channel paths
        // cannot reach it; hence the pointer, for example /cameras/2/perspective/yfov.
        channel(e.yfov, Interp::linear, unit_tol,
                pointer_target("/cameras/" + std::to_string(i) + "/perspective/yfov"), e.camera);
    }
    for (size_t i = 0; i < s_.lights.size(); ++i) {
        const LightEntry& e = s_.lights[i];
        const int node = e.gltf_node;
        channel(e.t, Interp::linear, move_tol, {{"node", node}, {"path", "translation"}}, e.light);
        if (e.light->kind == light_spot)
            channel(e.r, Interp::slerp, unit_tol, {{"node", node}, {"path", "rotation"}}, e.light);
        channel(e.color, Interp::linear, unit_tol,
                pointer_target("/extensions/KHR_lights_punctual/lights/" + std::to_string(i) +
                               "/color"),
                e.light);
    }
}

// One line per object, camera and light that lost anything, in the scene's order.
void Exporter::warn() {
    auto line = [&](const char* kind, const void* record, const char* name) {
        // Works on a copy, where the count of skipped keys replaces the one in the record;
        // repairs_ itself keeps its numbers.
        Repairs r = repairs_[record];
        auto k = keys_skipped_.find(record);
        if (k != keys_skipped_.end()) r.keys = k->second;
        warn_repairs(kind, name, r);
    };
    // One object can stand behind several entries, and its repairs are totals over them, so it is
    // reported at its first entry only.
    std::map<const void*, bool> said;
    for (const ObjectEntry& e : s_.objects)
        if (!said[e.object]) {
            said[e.object] = true;
            line("object", e.object, e.object->name);
        }
    for (const CameraEntry& e : s_.cameras) line("camera", e.camera, e.camera->name);
    for (const LightEntry& e : s_.lights) line("light", e.light, e.light->name);
}

void Exporter::finish(GltfDocument* out) {
    json used = json::array();
    if (!s_.lights.empty()) used.push_back("KHR_lights_punctual");
    for (const std::string& e : materials_.extensions_used()) used.push_back(e);
    bool pointers = false;
    // Looks at the channels really written: a yfov or color curve that proved constant leaves
    // none, and the extension is then not declared.
    for (const json& c : animation_channels_)
        pointers = pointers || c["target"]["path"] == "pointer";
    if (pointers) used.push_back("KHR_animation_pointer");
    if (!used.empty()) doc_["extensionsUsed"] = used;
    if (!animation_channels_.empty())
        doc_["animations"] = json::array({{{"name", "keyframer"},
                                           {"channels", animation_channels_},
                                           {"samplers", animation_samplers_}}});
    if (!w_.bin.empty()) {
        // The length without padding; glb() may make the chunk up to 3 bytes longer, so 10 bytes
        // of data sit in a chunk of 12.
        json buffer = {{"byteLength", w_.bin.size()}};
        // In a .glb the buffer has no uri, which tells the reader to take the binary chunk.
        if (!binary_) buffer["uri"] = uri_escape(stem_ + ".bin");
        doc_["buffers"] = json::array({buffer});
        doc_["bufferViews"] = w_.views;
        doc_["accessors"] = w_.accessors;
    }
    // run() created these arrays up front for the passes to append to. glTF does not allow them to
    // be empty, so the unused ones go before the text is made.
    for (const char* key : {"images", "samplers", "textures", "materials", "meshes", "cameras"})
        if (doc_.contains(key) && doc_[key].empty()) doc_.erase(key);

    // Everything in doc_ must be settled by now. dump() throws on a string that is not valid
    // UTF-8, which gltf_export() turns into err_internal.
    std::string text = doc_.dump();
    std::vector<uint8_t> main;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> side;
    if (binary_) {
        main = gltf_detail::glb(text, w_.bin);
    } else {
        main.assign(text.begin(), text.end());
        // The buffer is empty after the move, so its size had to be put into the JSON first.
        if (!w_.bin.empty()) side.emplace_back(stem_ + ".bin", std::move(w_.bin));
        for (auto& image : materials_.images()) side.push_back(std::move(image));
    }
    gltf_detail::fill_document(main, side, out);
}

int Exporter::run(GltfDocument* out) {
    int err;
    {
        // Must exist before the sampling starts and be read before the block ends; the counts are
        // copied out because the object goes away here.
        SkippedKeys skipped(scene_);
        err = sample_scene(scene_, options_, &s_);
        keys_skipped_ = skipped.counts();
    }
    if (err) return err;
    // Only possible after sampling, as the bound is worked out from the sampled curves.
    w_.bin.reserve(buffer_bound());
    doc_["asset"] = {{"version", "2.0"}, {"generator", "kelpo scene engine"}};
    doc_["nodes"] = json::array();
    for (const char* key : {"images", "samplers", "textures", "materials", "meshes", "cameras"})
        doc_[key] = json::array();
    build_nodes();
    finish(out);
    // Comes last because writing meshes and channels is what fills repairs_. If finish() throws,
    // no warnings are given.
    warn();
    return err_ok;
}

}  // namespace

// `options` must not be null. Fields not set below are zero or their declared defaults.
void gltf_default_options(GltfOptions* options) {
    *options = GltfOptions{};
    options->fps = 30.0f;
    options->animation = 1;
    options->aspect = 4.0f / 3.0f;
}

// A null `stem` asks for a single .glb; otherwise the result is JSON with side files named after
// it. `out` is overwritten without being freed, so a document it still holds must be released
// first. After any error past that point it is empty.
int gltf_export(const GltfOptions* options, const char* stem, GltfDocument* out) {
    if (!options || !out) return err_nullptr;
    *out = GltfDocument{};
    Scene* scene = nullptr;
    if (scene_get_current(&scene) != err_ok || !scene || !scene->world) return err_notloaded;
    try {
        Exporter exporter(scene, *options, stem);
        int err = exporter.run(out);
        if (err) gltf_free_document(out);
        return err;
    } catch (const std::bad_alloc&) {
        // fill_document() may have run out of memory halfway; it counts each side file before
        // filling it, so the partial document can be released here. This handler has to precede
        // the general one, as std::bad_alloc is a std::exception too.
        gltf_free_document(out);
        return err_nomem;
    } catch (const std::exception&) {
        // Nothing of the JSON library's may cross the engine's interface.
        gltf_free_document(out);
        return err_internal;
    }
}
