// Evaluates the current scene over the export's range and keeps each object's,
// camera's and light's values as curves in glTF's axes. An object's curves come
// from its own node's tracks, evaluated only at the frames they need: where a
// track runs as a straight line or a slerp from key to key, at the frames
// around its keys; where it bends, at every frame. Cameras and lights, which
// their parents can move, are evaluated with the whole scene at every frame,
// unless nothing about them changes.
#include "scene/gltf/gltf_sampling.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "scene/gltf/gltf_axes.h"
#include "scene/tracks.h"

namespace gltf_detail {

namespace {

bool usable(const TrackNode* node) { return node->record && node->tracks; }

// How far a segment's curve may lie from the straight line (or the slerp)
// between its keys for the keys alone to stand for it: half the export's
// reduction tolerance (1e-6 of the scene's size for positions, 1e-6 for scale
// factors and quaternion components), so that the reduction's own error on top
// keeps the sum below it twice over.
constexpr double straight_part = 0.5e-6;

// The largest of |h3| and |h4| of the Hermite basis on [0, 1] (at t = 1/3 and
// 2/3): how far a tangent that differs from the chord bends the curve.
constexpr double hermite_bend = 4.0 / 27.0;

bool eased(const Key* k, const Key* n) { return k->ease_from != 0 || n->ease_to != 0; }

// Whether the Hermite segment from k to n (three components) stays within
// `tol` of the straight line between the keys at every time.
bool straight_vector_segment(const Key* k, const Key* n, double tol) {
    if (eased(k, n)) return false;
    for (int i = 0; i < 3; ++i) {
        const double chord = double(n->val[i]) - double(k->val[i]);
        const double bend =
            hermite_bend * (std::fabs(k->dd[i] - chord) + std::fabs(n->ds[i] - chord));
        if (!(bend <= tol)) return false;
    }
    return true;
}

double quat_gap(const Quaternion& a, const Quaternion& b) {
    return std::max(
        {std::fabs(a.w - b.w), std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
}

// Whether the rotation from k to n is the slerp between the keys' orientations,
// the short way, as a reader's LINEAR rotation is: no ease, no extra turn, less
// than a quarter turn of the quaternion, and (for the spherical spline) control
// quaternions at the keys' own orientations, where the spline is the slerp.
bool slerp_segment(const Key* k, const Key* n, double tol) {
    if (eased(k, n)) return false;
    if (!(std::fabs(double(n->val[0]) - double(k->val[0])) < 2 * pi_d)) return false;
    if (quat_dot(&k->quat, &n->quat) < 0.7f) return false;
    if (scene_get_options() & opt_slerp) return true;
    return quat_gap(k->ctrl_b, k->quat) <= tol && quat_gap(n->ctrl_a, n->quat) <= tol;
}

using SegmentTest = bool (*)(const Key*, const Key*, double);

// The frames of the range (indices into `frames`, ascending) at which a track
// must be evaluated for its curve: the first and last, every frame next to a
// key, and every frame of a segment that `straight` does not pass. A track
// that repeats is evaluated at every frame; a missing or empty one at the first
// alone.
std::vector<size_t> needed_frames(const Track* track, const std::vector<float>& frames,
                                  SegmentTest straight, double tol) {
    const size_t n = frames.size();
    std::vector<size_t> out;
    if (!track || !track->keys) return {0};
    if (track->flags != track_none || !straight) {
        out.resize(n);
        for (size_t i = 0; i < n; ++i) out[i] = i;
        return out;
    }
    // Runs of frames [from, to), in ascending order of their starts; a run may
    // reach into the one before it.
    auto add_run = [&](size_t from, size_t to) {
        from = std::max(from, out.empty() ? size_t{0} : out.back() + 1);
        for (size_t i = from; i < to; ++i) out.push_back(i);
    };
    auto index_of = [&](float f) {
        return size_t(std::lower_bound(frames.begin(), frames.end(), f) - frames.begin());
    };
    add_run(0, 1);
    for (const Key* k = track->keys; k; k = k->next) {
        // The frames on either side of the key.
        const size_t at = index_of(k->frame);
        add_run(at > 0 ? at - 1 : 0, std::min(at + 1, n));
        const Key* next = k->next;
        if (!next || straight(k, next, tol)) continue;
        const size_t to =
            size_t(std::upper_bound(frames.begin(), frames.end(), next->frame) - frames.begin());
        add_run(at, to);
    }
    add_run(n - 1, n);
    return out;
}

// The last sample of a rotation curve, for the side of the next one.
std::array<double, 4> last_row_of(const Curve& c) {
    const float* p = c.row(c.frames() - 1);
    return {p[0], p[1], p[2], p[3]};
}

bool varies(const Track* track) { return track && track->keys && track->keys->next; }

// Whether a camera's or light's node can give it other values at other
// frames: a track of more than one key, or a parent that can carry it.
bool node_varies(const TrackNode* node) {
    if ((scene_get_options() & opt_hierarchy) && node->parent) return true;
    for (int32_t i = 0; i < scene_track_slots(node->type); ++i)
        if (varies(node->tracks[i])) return true;
    return false;
}

class Sampler {
public:
    Sampler(Scene* scene, const GltfOptions& options, SampledScene& out)
        : scene_(scene), options_(options), out_(out) {}

    int run();

private:
    Scene* scene_;
    const GltfOptions& options_;
    SampledScene& out_;

    std::vector<bool> camera_varies_, light_varies_;

    int choose_frames();
    void collect();
    void sample();
    void sample_object(ObjectEntry& e);
    void sample_camera(CameraEntry& e, size_t k);
    void sample_light(LightEntry& e, size_t k);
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
    if (!(options_.fps > 0) || !(options_.aspect > 0) || !std::isfinite(options_.aspect))
        return err_badparam;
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
        // A range of a file that is not a range of numbers (NaN or infinite
        // ends) has no frames to sample: walking it would never end or find none.
        if (!std::isfinite(first) || !std::isfinite(last)) return err_badframe;
        // One sample per frame: a range that would take more is refused before
        // anything is allocated for it.
        if (double(last) - double(first) >= double(gltf_max_samples)) return err_badframe;
        // Far from 0 a float does not hold every whole frame: each sample is a
        // frame the engine can tell apart from the one before.
        // Counted, not stepped until the end: far enough from 0 adding 1 changes
        // nothing, and the walk would never end.
        const int64_t count = int64_t(double(last) - double(first)) + 1;
        for (int64_t i = 0; i < count; ++i) {
            const double f = double(first) + double(i);
            if (frames.empty() || float(f) > frames.back()) frames.push_back(float(f));
        }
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
    std::map<const void*, bool> record_varies;
    for (const TrackNode* n = scene_->keyframer; n; n = n->next)
        if (usable(n) && n->type != node_object && node_varies(n)) record_varies[n->record] = true;
    for (const CameraEntry& e : out_.cameras) camera_varies_.push_back(record_varies[e.camera]);
    for (const LightEntry& e : out_.lights) light_varies_.push_back(record_varies[e.light]);
}

// An object's curves from its node's tracks, each evaluated at the frames it
// needs; an object without a node stays where its vertices are.
void Sampler::sample_object(ObjectEntry& e) {
    Object* o = e.object;
    const std::vector<float>& frames = out_.frames;
    const bool shown_always = !(o->flags & object_display_hidden);
    if (!e.node) {
        e.t.add(0, {0, 0, 0});
        e.r.add(0, {0, 0, 0, 1});
        e.s.add(0, {1, 1, 1});
        e.visible.add(0, {shown_always && !(o->flags & object_hidden) ? 1.0 : 0.0});
        e.morphs.push_back({-1, -1, 0});
        e.weights.at.push_back(0);
        return;
    }
    Track** tracks = e.node->tracks;
    // A track that is missing, or that the engine cannot evaluate at a frame,
    // leaves the record's value as it is.
    Track* position = tracks[slot_position];
    for (size_t k :
         needed_frames(position, frames, straight_vector_segment, straight_part * out_.size)) {
        Vector v = o->translate;
        if (position) track_eval_vector(position, frames[k], &v);
        D3 t = point_to_gltf(v);
        e.t.add(k, {t.x, t.y, t.z});
    }
    Track* scale = tracks[slot_object_scale];
    const std::vector<size_t> at_s =
        needed_frames(scale, frames, straight_vector_segment, straight_part);
    e.s.reserve(at_s.size());
    for (size_t k : at_s) {
        Vector v = o->scale;
        if (scale) track_eval_vector(scale, frames[k], &v);
        e.s.add(k, {v.x, v.y, v.z});
    }
    Track* rotation = tracks[slot_object_rotation];
    const std::vector<size_t> at_r = needed_frames(rotation, frames, slerp_segment, straight_part);
    e.r.reserve(at_r.size());
    for (size_t k : at_r) {
        Quaternion r = o->rotate;
        if (rotation) track_eval_rotation(rotation, frames[k], &r);
        Q q = object_rotation(r);
        if (e.r.frames()) q = same_side(q, last_row_of(e.r).data());
        e.r.add(k, {q.x, q.y, q.z, q.w});
    }
    // Hide and morph tracks are steps and blends cheap to evaluate: at every
    // frame when there are any.
    Track* hide = tracks[slot_object_hide];
    for (size_t k : needed_frames(hide, frames, nullptr, 0)) {
        int32_t hidden = 0;
        if (hide) track_eval_hide(hide, frames[k], &hidden);
        e.visible.add(k, {shown_always && !hidden ? 1.0 : 0.0});
    }
    Track* morph = tracks[slot_object_morph];
    const bool morphing = (scene_get_options() & opt_morph) != 0;
    for (size_t k : needed_frames(morph, frames, nullptr, 0)) {
        Morph m{-1, -1, 0}, value;
        if (morphing && morph && track_eval_morph(morph, frames[k], &value) == err_ok &&
            morph_partner(value.from, o) && morph_partner(value.to, o))
            m = value;
        e.morphs.push_back(m);
        e.weights.at.push_back(k);
    }
}

void Sampler::sample_camera(CameraEntry& e, size_t k) {
    Camera c = *e.camera;
    camera_update(&c);
    D3 t = point_to_gltf(c.position);
    Q q = camera_rotation(c.matrix);
    if (e.r.frames()) q = same_side(q, last_row_of(e.r).data());
    e.t.add(k, {t.x, t.y, t.z});
    e.r.add(k, {q.x, q.y, q.z, q.w});
    e.yfov.add(k, {vertical_fov(c.fov, options_.aspect)});
}

void Sampler::sample_light(LightEntry& e, size_t k) {
    const Light* l = e.light;
    D3 t = point_to_gltf(l->position);
    e.t.add(k, {t.x, t.y, t.z});
    Q q{0, 0, 0, 1};
    if (l->kind == light_spot) {
        D3 target = point_to_gltf(l->target);
        q = spot_rotation({target.x - t.x, target.y - t.y, target.z - t.z});
        if (e.r.frames()) q = same_side(q, last_row_of(e.r).data());
    }
    e.r.add(k, {q.x, q.y, q.z, q.w});
    e.color.add(k,
                {std::clamp(double(l->color.r), 0.0, 1.0), std::clamp(double(l->color.g), 0.0, 1.0),
                 std::clamp(double(l->color.b), 0.0, 1.0)});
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
    if (evaluate) {
        scene_->frame = out_.frames[0];
        scene_update();
    }
    measure();
    for (ObjectEntry& e : out_.objects) sample_object(e);
    // Cameras and lights at the first frame, and those that change at every
    // other frame too, with the whole scene evaluated there.
    bool any_varies = false;
    for (size_t i = 0; i < out_.cameras.size(); ++i) {
        sample_camera(out_.cameras[i], 0);
        any_varies = any_varies || camera_varies_[i];
    }
    for (size_t i = 0; i < out_.lights.size(); ++i) {
        sample_light(out_.lights[i], 0);
        any_varies = any_varies || light_varies_[i];
    }
    for (size_t k = 1; evaluate && any_varies && k < out_.frames.size(); ++k) {
        scene_->frame = out_.frames[k];
        scene_update();
        for (size_t i = 0; i < out_.cameras.size(); ++i)
            if (camera_varies_[i]) sample_camera(out_.cameras[i], k);
        for (size_t i = 0; i < out_.lights.size(); ++i)
            if (light_varies_[i]) sample_light(out_.lights[i], k);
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
