// Evaluates the current scene at every frame of the export's range and keeps
// each object's, camera's and light's values as curves in glTF's axes.
#include "scene/gltf/gltf_sampling.h"

#include <algorithm>
#include <cmath>

#include "scene/gltf/gltf_axes.h"

namespace gltf_detail {

namespace {

bool usable(const TrackNode* node) { return node->record && node->tracks; }

class Sampler {
public:
    Sampler(Scene* scene, const GltfOptions& options, SampledScene& out)
        : scene_(scene), options_(options), out_(out) {}

    int run();

private:
    Scene* scene_;
    const GltfOptions& options_;
    SampledScene& out_;

    int choose_frames();
    void collect();
    void sample();
    void sample_frame();
    void measure();
    void build_morph_weights(ObjectEntry& e);
};

int Sampler::run() {
    if (int err = choose_frames()) return err;
    collect();
    sample();
    return err_ok;
}

int Sampler::choose_frames() {
    if (!(options_.fps > 0) || !(options_.aspect > 0)) return err_badparam;
    std::vector<float>& frames = out_.frames;
    if (!scene_->keyframer) {
        if (options_.frames_given) return err_noframes;
        frames = {scene_->frame};
    } else {
        // The keyframer's range names its last frame, which is shown too.
        float first = scene_->frame_start;
        float last = std::max(scene_->frame_end, first);
        if (options_.frames_given) {
            if (!(options_.first_frame <= options_.last_frame)) return err_badparam;
            if (!(options_.first_frame >= first && options_.last_frame <= last))
                return err_badframe;
            first = options_.first_frame;
            last = options_.last_frame;
        }
        if (!options_.animation) last = first;
        // One sample per frame: a range that would take more is refused before
        // anything is allocated for it.
        if (double(last) - double(first) >= double(gltf_max_samples)) return err_badframe;
        // Far from 0 a float does not hold every whole frame: each sample is a
        // frame the engine can tell apart from the one before.
        for (double f = first; f <= last; f += 1.0)
            if (frames.empty() || float(f) > frames.back()) frames.push_back(float(f));
        if (frames.back() < last) frames.push_back(last);
    }
    for (float f : frames) out_.times.push_back(double(f - frames[0]) / options_.fps);
    // The times are written as floats: a rate that makes them infinite or
    // runs two of them together is out of range.
    for (size_t k = 1; k < out_.times.size(); ++k)
        if (!(float(out_.times[k]) > float(out_.times[k - 1])) ||
            !std::isfinite(float(out_.times[k])))
            return err_badparam;
    return err_ok;
}

void Sampler::collect() {
    std::map<const Object*, bool> animated;
    std::map<const TrackNode*, int> entry_of;
    std::vector<ObjectEntry>& objects = out_.objects;
    for (const TrackNode* n = scene_->keyframer; n; n = n->next) {
        if (n->type != node_object || !usable(n)) continue;
        ObjectEntry e(static_cast<Object*>(n->record), n);
        e.has_hide = n->tracks[slot_object_hide] != nullptr;
        // The engine carries an object's matrix only to children of objects.
        if ((scene_get_options() & opt_hierarchy) && n->parent && n->parent->type == node_object) {
            auto it = entry_of.find(n->parent);
            if (it != entry_of.end()) e.parent = it->second;
        }
        entry_of[n] = int(objects.size());
        animated[e.object] = true;
        objects.push_back(std::move(e));
    }
    // Nodes that share one object (instances) are each evaluated from their own
    // tracks: the engine leaves the last one's values in the object.
    std::map<const Object*, int> uses;
    for (const ObjectEntry& e : objects) ++uses[e.object];
    for (ObjectEntry& e : objects) e.instance = uses[e.object] > 1;
    for (WorldNode* n = scene_->world; n; n = n->next) {
        if (!n->record) continue;
        if (n->type == world_object) {
            auto* o = static_cast<Object*>(n->record);
            if (!animated.count(o)) objects.emplace_back(o, nullptr);
        } else if (n->type == world_camera) {
            out_.cameras.emplace_back(static_cast<Camera*>(n->record));
        } else if (n->type == world_light) {
            out_.lights.emplace_back(static_cast<Light*>(n->record));
        }
    }
}

void Sampler::sample_frame() {
    const bool morphing = (scene_get_options() & opt_morph) != 0;
    for (ObjectEntry& e : out_.objects) {
        const Object* o = e.object;
        int32_t hidden = (o->flags & object_hidden) != 0;
        if (!e.node) {
            // Nothing places an object outside the keyframer: it stays where its
            // vertices are.
            e.t.add({0, 0, 0});
            e.r.add({0, 0, 0, 1});
            e.s.add({1, 1, 1});
        } else {
            Vector translate = o->translate, scale = o->scale;
            Quaternion rotate = o->rotate;
            if (e.instance) {
                Track** tracks = e.node->tracks;
                track_eval_vector(tracks[slot_position], scene_->frame, &translate);
                track_eval_vector(tracks[slot_object_scale], scene_->frame, &scale);
                track_eval_rotation(tracks[slot_object_rotation], scene_->frame, &rotate);
                hidden = 0;
                track_eval_hide(tracks[slot_object_hide], scene_->frame, &hidden);
            }
            D3 t = point_to_gltf(translate);
            Q q = object_rotation(rotate);
            if (e.r.frames()) q = same_side(q, e.r.row(e.r.frames() - 1));
            e.t.add({t.x, t.y, t.z});
            e.r.add({q.x, q.y, q.z, q.w});
            e.s.add({scale.x, scale.y, scale.z});
        }
        const bool shown = !hidden && !(o->flags & object_display_hidden);
        e.visible.add({shown ? 1.0 : 0.0});
        Morph m{-1, -1, 0};
        if (morphing && e.node && (o->flags & object_morph) && morph_partner(o->morph.from, o) &&
            morph_partner(o->morph.to, o))
            m = o->morph;
        e.morphs.push_back(m);
    }
    for (CameraEntry& e : out_.cameras) {
        Camera c = *e.camera;
        camera_update(&c);
        D3 t = point_to_gltf(c.position);
        Q q = camera_rotation(c.matrix);
        if (e.r.frames()) q = same_side(q, e.r.row(e.r.frames() - 1));
        e.t.add({t.x, t.y, t.z});
        e.r.add({q.x, q.y, q.z, q.w});
        e.yfov.add({vertical_fov(c.fov, options_.aspect)});
    }
    for (LightEntry& e : out_.lights) {
        const Light* l = e.light;
        D3 t = point_to_gltf(l->position);
        e.t.add({t.x, t.y, t.z});
        Q q{0, 0, 0, 1};
        if (l->kind == light_spot) {
            D3 target = point_to_gltf(l->target);
            q = spot_rotation({target.x - t.x, target.y - t.y, target.z - t.z});
            if (e.r.frames()) q = same_side(q, e.r.row(e.r.frames() - 1));
        }
        e.r.add({q.x, q.y, q.z, q.w});
        e.color.add({std::clamp(double(l->color.r), 0.0, 1.0),
                     std::clamp(double(l->color.g), 0.0, 1.0),
                     std::clamp(double(l->color.b), 0.0, 1.0)});
    }
}

// The box around every world-space vertex, camera and light at the first frame.
void Sampler::measure() {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    auto take = [&](const Vector& p) {
        const double v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i)
            if (std::isfinite(v[i])) {
                lo[i] = std::min(lo[i], v[i]);
                hi[i] = std::max(hi[i], v[i]);
            }
    };
    for (const ObjectEntry& e : out_.objects) {
        const Object* o = e.object;
        if (!o->vertices || o->num_vertices <= 0) {
            if (e.node) take({o->matrix.m[0][3], o->matrix.m[1][3], o->matrix.m[2][3]});
            continue;
        }
        for (int corner = 0; corner < 8; ++corner) {
            Vector c{corner & 1 ? o->bbox_max.x : o->bbox_min.x,
                     corner & 2 ? o->bbox_max.y : o->bbox_min.y,
                     corner & 4 ? o->bbox_max.z : o->bbox_min.z};
            if (e.node) mat_mul_point(&o->matrix, &c, &c);
            take(c);
        }
    }
    for (const CameraEntry& e : out_.cameras) take(e.camera->position);
    for (const LightEntry& e : out_.lights) take(e.light->position);
    double d = 0;
    for (int i = 0; i < 3; ++i)
        if (hi[i] >= lo[i]) d += (hi[i] - lo[i]) * (hi[i] - lo[i]);
    out_.size = d > 0 ? std::sqrt(d) : 1.0;
}

void Sampler::sample() {
    const float saved = scene_->frame;
    const bool evaluate = scene_->keyframer && scene_->world;
    for (size_t k = 0; k < out_.frames.size(); ++k) {
        if (evaluate) {
            scene_->frame = out_.frames[k];
            scene_update();
        }
        if (k == 0) measure();
        sample_frame();
    }
    if (evaluate) {
        scene_->frame = saved;
        scene_update();
    }
    // Morph partners become the targets of the mesh they change.
    for (ObjectEntry& e : out_.objects) {
        std::vector<int32_t>& targets = out_.morph_targets[e.object];
        for (const Morph& m : e.morphs)
            for (int32_t id : {m.from, m.to})
                if (id >= 0 && id != e.object->id &&
                    std::find(targets.begin(), targets.end(), id) == targets.end())
                    targets.push_back(id);
    }
    for (ObjectEntry& e : out_.objects) build_morph_weights(e);
}

// The engine blends (1 - alpha) of `from` with alpha of `to`; as offsets from
// the object's own shape those are the weights of the two targets.
void Sampler::build_morph_weights(ObjectEntry& e) {
    const std::vector<int32_t>& targets = out_.morph_targets[e.object];
    e.weights.width = int(targets.size());
    if (targets.empty()) return;
    for (const Morph& m : e.morphs) {
        std::vector<double> row(targets.size(), 0.0);
        auto add = [&](int32_t id, double weight) {
            auto it = std::find(targets.begin(), targets.end(), id);
            if (it != targets.end()) row[it - targets.begin()] += weight;
        };
        if (m.from >= 0) {
            add(m.from, 1.0 - m.alpha);
            add(m.to, m.alpha);
        }
        e.weights.v.insert(e.weights.v.end(), row.begin(), row.end());
    }
}

}  // namespace

int sample_scene(Scene* scene, const GltfOptions& options, SampledScene* out) {
    return Sampler(scene, options, *out).run();
}

const Object* morph_partner(int32_t id, const Object* object) {
    WorldNode* node = nullptr;
    scene_find_by_id(id, &node);
    if (!node || node->type != world_object || !node->record) return nullptr;
    const auto* partner = static_cast<const Object*>(node->record);
    if (!partner->vertices || partner->num_vertices < object->num_vertices ||
        partner->num_faces < object->num_faces)
        return nullptr;
    return partner;
}

}  // namespace gltf_detail
