// The current scene sampled frame by frame and
// written as a glTF 2.0 document in memory.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scene/gltf/gltf.h"
#include "scene/gltf/gltf_detail.h"
#include "scene/scene.h"

namespace {

using json = nlohmann::json;

constexpr double kPi = 3.14159265358979323846;

// glTF's enums.
constexpr int gl_float = 5126, gl_unsigned_short = 5123, gl_unsigned_int = 5125;
constexpr int gl_array_buffer = 34962, gl_element_array_buffer = 34963;
constexpr int gl_repeat = 10497, gl_mirrored_repeat = 33648;

struct D3 {
    double x, y, z;
};

// A quaternion in glTF's order of components.
struct Q {
    double x, y, z, w;
};

// The engine's axes into glTF's: z changes sign.
D3 point_to_gltf(const Vector& v) { return {v.x, v.y, -double(v.z)}; }

double length(const D3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

D3 unit(const D3& v) {
    double l = length(v);
    return l > 0 ? D3{v.x / l, v.y / l, v.z / l} : D3{0, 0, 0};
}

D3 cross(const D3& a, const D3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Q normalized(const Q& q) {
    double l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return l > 0 ? Q{q.x / l, q.y / l, q.z / l, q.w / l} : Q{0, 0, 0, 1};
}

// The unit quaternion of a rotation matrix whose columns are the images of the
// axes (m[row][column]).
Q quat_of(const double m[3][3]) {
    const double trace = m[0][0] + m[1][1] + m[2][2];
    Q q;
    if (trace > 0) {
        double s = std::sqrt(trace + 1.0) * 2;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, s / 4};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;
        q = {s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;
        q = {(m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4, (m[1][0] - m[0][1]) / s};
    }
    return normalized(q);
}

// The rotation whose columns are the three axes.
Q quat_of_axes(const D3& x, const D3& y, const D3& z) {
    const double m[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    return quat_of(m);
}

// An object's rotation in glTF's axes: the engine's matrix R becomes C R C with
// C = diag(1, 1, -1).
Q object_rotation(const Quaternion& rotate) {
    Matrix r;
    quat_to_matrix(&rotate, &r);
    const double sign[3] = {1, 1, -1};
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = sign[i] * sign[j] * r.m[i][j];
    return quat_of(m);
}

// glTF's camera looks down its -Z with +Y up; the engine's view matrix holds
// the camera's right, up and forward axes as its rows.
Q camera_rotation(const Matrix& view) {
    D3 right = unit(point_to_gltf({view.m[0][0], view.m[0][1], view.m[0][2]}));
    D3 up = unit(point_to_gltf({view.m[1][0], view.m[1][1], view.m[1][2]}));
    D3 forward = unit(point_to_gltf({view.m[2][0], view.m[2][1], view.m[2][2]}));
    return quat_of_axes(right, up, {-forward.x, -forward.y, -forward.z});
}

// A spot light shines down its node's -Z; any roll about that axis looks the
// same, so the other axes only need to be perpendicular.
Q spot_rotation(const D3& direction) {
    D3 back = unit({-direction.x, -direction.y, -direction.z});
    if (length(back) == 0) return {0, 0, 0, 1};
    D3 helper = std::fabs(back.y) < 0.9 ? D3{0, 1, 0} : D3{1, 0, 0};
    D3 x = unit(cross(helper, back));
    D3 y = cross(back, x);
    return quat_of_axes(x, y, back);
}

// The horizontal field of view (degrees) as glTF's vertical one (radians), kept
// inside the open range glTF allows.
double vertical_fov(double fov_degrees, double aspect) {
    double half = std::clamp(fov_degrees, 1e-3, 179.999) * kPi / 360.0;
    double y = 2 * std::atan(std::tan(half) / aspect);
    return std::clamp(y, 1e-6, kPi - 1e-6);
}

// ---- samples and their reduction ----------------------------------------------

// One animated property: `width` numbers per frame.
struct Curve {
    explicit Curve(int w = 0) : width(w) {}
    int width;
    std::vector<double> v;
    void add(std::initializer_list<double> row) { v.insert(v.end(), row); }
    const double* row(size_t i) const { return &v[i * width]; }
    size_t frames() const { return width ? v.size() / width : 0; }
};

enum class Interp { linear, slerp, step };

double max_diff(const double* a, const double* b, int width) {
    double d = 0;
    for (int i = 0; i < width; ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

void slerp(const double* a, const double* b, double t, double* out) {
    double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    double wa = 1 - t, wb = t;
    if (dot < 0.9999999) {
        double angle = std::acos(std::clamp(dot, -1.0, 1.0));
        double s = std::sin(angle);
        wa = std::sin((1 - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * b[i];
}

// Whether every sample strictly between frames a and b lies on the
// interpolation between them, within `tol`.
bool segment_holds(const Curve& c, const std::vector<double>& times, size_t a, size_t b,
                   Interp interp, double tol) {
    const double* qa = c.row(a);
    const double* qb = c.row(b);
    if (interp == Interp::slerp) {
        // Readers slerp the short way; a segment past a quarter turn of the
        // quaternion (half a turn of the object) is kept in shorter pieces.
        double dot = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
        if (dot < 0.7) return false;
    }
    double mid[8];
    for (size_t j = a + 1; j < b; ++j) {
        double t = (times[j] - times[a]) / (times[b] - times[a]);
        if (interp == Interp::slerp)
            slerp(qa, qb, t, mid);
        else
            for (int i = 0; i < c.width; ++i) mid[i] = qa[i] + (qb[i] - qa[i]) * t;
        if (max_diff(mid, c.row(j), c.width) > tol) return false;
    }
    return true;
}

// The frames whose samples are written; empty for a curve that is constant
// within `tol` (it is then the node's own value).
std::vector<size_t> kept_samples(const Curve& c, const std::vector<double>& times, Interp interp,
                                 double tol) {
    const size_t n = c.frames();
    bool constant = true;
    for (size_t i = 1; i < n && constant; ++i)
        constant = max_diff(c.row(i), c.row(0), c.width) <= (interp == Interp::step ? 0 : tol);
    if (constant) return {};
    std::vector<size_t> kept{0};
    if (interp == Interp::step) {
        for (size_t i = 1; i < n; ++i)
            if (max_diff(c.row(i), c.row(i - 1), c.width) != 0) kept.push_back(i);
        return kept;
    }
    size_t a = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        if (!segment_holds(c, times, a, i + 1, interp, tol)) {
            kept.push_back(i);
            a = i;
        }
    }
    kept.push_back(n - 1);
    return kept;
}

// ---- what is sampled ------------------------------------------------------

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
    Curve weights;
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

struct MeshInfo {
    int mesh = -1;
    std::vector<int32_t> targets;  // world ids of the morph partners
};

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

bool usable(const TrackNode* node) { return node->record && node->tracks; }

// ---- the buffer and its accessors ------------------------------------------

class Writer {
public:
    std::vector<uint8_t> bin;
    json views = json::array();
    json accessors = json::array();

    int view(const void* data, size_t size, int target) {
        while (bin.size() % 4) bin.push_back(0);
        json v = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}};
        if (target) v["target"] = target;
        const auto* bytes = static_cast<const uint8_t*>(data);
        bin.insert(bin.end(), bytes, bytes + size);
        views.push_back(v);
        return int(views.size()) - 1;
    }

    // Floats, `width` per element, with their bounds when asked (glTF wants
    // them for positions and animation inputs).
    int floats(const std::vector<float>& data, int width, int target, bool bounds) {
        static const char* types[] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
        const size_t count = data.size() / width;
        json a = {{"bufferView", view(data.data(), data.size() * 4, target)},
                  {"componentType", gl_float},
                  {"count", count},
                  {"type", types[width]}};
        if (bounds && count) {
            std::vector<float> lo(data.begin(), data.begin() + width), hi = lo;
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c < width; ++c) {
                    lo[c] = std::min(lo[c], data[i * width + c]);
                    hi[c] = std::max(hi[c], data[i * width + c]);
                }
            a["min"] = lo;
            a["max"] = hi;
        }
        accessors.push_back(a);
        return int(accessors.size()) - 1;
    }

    int indices(const std::vector<uint32_t>& data, uint32_t num_vertices) {
        json a = {{"componentType", gl_unsigned_int}, {"count", data.size()}, {"type", "SCALAR"}};
        if (num_vertices <= 65535) {
            std::vector<uint16_t> small(data.begin(), data.end());
            a["bufferView"] = view(small.data(), small.size() * 2, gl_element_array_buffer);
            a["componentType"] = gl_unsigned_short;
        } else {
            a["bufferView"] = view(data.data(), data.size() * 4, gl_element_array_buffer);
        }
        accessors.push_back(a);
        return int(accessors.size()) - 1;
    }
};

json quat_json(const double* q) {
    return json::array({float(q[0]), float(q[1]), float(q[2]), float(q[3])});
}

// ---- the export -------------------------------------------------------------

class Exporter {
public:
    Exporter(Scene* scene, const GltfOptions& options, const char* stem)
        : scene_(scene), options_(options), stem_(stem ? stem : "") {
        binary_ = stem == nullptr;
    }

    int run(GltfDocument* out);

private:
    Scene* scene_;
    GltfOptions options_;
    std::string stem_;
    bool binary_;
    std::vector<float> frames_;
    std::vector<double> times_;
    double size_ = 1;
    std::vector<ObjectEntry> objects_;
    std::vector<CameraEntry> cameras_;
    std::vector<LightEntry> lights_;
    std::map<const Object*, MeshInfo> meshes_;
    std::map<const Material*, int> materials_;
    std::map<std::string, int> textures_;  // by map file name; -1 when unreadable
    std::vector<std::pair<std::string, std::vector<uint8_t>>> images_;
    Writer w_;
    json doc_;
    json animation_channels_ = json::array();
    json animation_samplers_ = json::array();
    std::map<std::vector<size_t>, int> inputs_;

    int choose_frames();
    void collect();
    void sample();
    void sample_frame();
    void measure();
    void build_morph_weights(ObjectEntry& e);
    int material_index(const Material* m);
    int texture_index(const MaterialMap& map);
    int build_mesh(const Object* object);
    void build_nodes();
    void channel(const Curve& c, Interp interp, double tol, const json& target);
    std::string image_name(const std::string& map_name);
    void finish(GltfDocument* out);
};

int Exporter::choose_frames() {
    if (!(options_.fps > 0) || !(options_.aspect > 0)) return err_badparam;
    if (!scene_->keyframer) {
        if (options_.frames_given) return err_noframes;
        frames_ = {scene_->frame};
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
        for (double f = first; f <= last; f += 1.0) frames_.push_back(float(f));
        if (frames_.back() < last) frames_.push_back(last);
    }
    for (float f : frames_) times_.push_back(double(f - frames_[0]) / options_.fps);
    return err_ok;
}

void Exporter::collect() {
    std::map<const Object*, bool> animated;
    std::map<const TrackNode*, int> entry_of;
    for (const TrackNode* n = scene_->keyframer; n; n = n->next) {
        if (n->type != node_object || !usable(n)) continue;
        ObjectEntry e(static_cast<Object*>(n->record), n);
        e.has_hide = n->tracks[slot_object_hide] != nullptr;
        // The engine carries an object's matrix only to children of objects.
        if ((scene_get_options() & opt_hierarchy) && n->parent && n->parent->type == node_object) {
            auto it = entry_of.find(n->parent);
            if (it != entry_of.end()) e.parent = it->second;
        }
        entry_of[n] = int(objects_.size());
        animated[e.object] = true;
        objects_.push_back(std::move(e));
    }
    for (WorldNode* n = scene_->world; n; n = n->next) {
        if (!n->record) continue;
        if (n->type == world_object) {
            auto* o = static_cast<Object*>(n->record);
            if (!animated.count(o)) objects_.emplace_back(o, nullptr);
        } else if (n->type == world_camera) {
            cameras_.emplace_back(static_cast<Camera*>(n->record));
        } else if (n->type == world_light) {
            lights_.emplace_back(static_cast<Light*>(n->record));
        }
    }
}

void Exporter::sample_frame() {
    const bool morphing = (scene_get_options() & opt_morph) != 0;
    for (ObjectEntry& e : objects_) {
        const Object* o = e.object;
        if (!e.node) {
            // Nothing places an object outside the keyframer: it stays where its
            // vertices are.
            e.t.add({0, 0, 0});
            e.r.add({0, 0, 0, 1});
            e.s.add({1, 1, 1});
        } else {
            D3 t = point_to_gltf(o->translate);
            Q q = object_rotation(o->rotate);
            // Each sample on the same side as the one before, so that slerp
            // between them takes the short way the engine took.
            if (e.r.frames()) {
                const double* p = e.r.row(e.r.frames() - 1);
                if (q.x * p[0] + q.y * p[1] + q.z * p[2] + q.w * p[3] < 0)
                    q = {-q.x, -q.y, -q.z, -q.w};
            }
            e.t.add({t.x, t.y, t.z});
            e.r.add({q.x, q.y, q.z, q.w});
            e.s.add({o->scale.x, o->scale.y, o->scale.z});
        }
        const bool shown = !(o->flags & (object_hidden | object_display_hidden));
        e.visible.add({shown ? 1.0 : 0.0});
        Morph m{-1, -1, 0};
        if (morphing && e.node && (o->flags & object_morph) && morph_partner(o->morph.from, o) &&
            morph_partner(o->morph.to, o))
            m = o->morph;
        e.morphs.push_back(m);
    }
    for (CameraEntry& e : cameras_) {
        Camera c = *e.camera;
        camera_update(&c);
        D3 t = point_to_gltf(c.position);
        Q q = camera_rotation(c.matrix);
        if (e.r.frames()) {
            const double* p = e.r.row(e.r.frames() - 1);
            if (q.x * p[0] + q.y * p[1] + q.z * p[2] + q.w * p[3] < 0) q = {-q.x, -q.y, -q.z, -q.w};
        }
        e.t.add({t.x, t.y, t.z});
        e.r.add({q.x, q.y, q.z, q.w});
        e.yfov.add({vertical_fov(c.fov, options_.aspect)});
    }
    for (LightEntry& e : lights_) {
        const Light* l = e.light;
        D3 t = point_to_gltf(l->position);
        e.t.add({t.x, t.y, t.z});
        Q q{0, 0, 0, 1};
        if (l->kind == light_spot) {
            D3 target = point_to_gltf(l->target);
            q = spot_rotation({target.x - t.x, target.y - t.y, target.z - t.z});
            if (e.r.frames()) {
                const double* p = e.r.row(e.r.frames() - 1);
                if (q.x * p[0] + q.y * p[1] + q.z * p[2] + q.w * p[3] < 0)
                    q = {-q.x, -q.y, -q.z, -q.w};
            }
        }
        e.r.add({q.x, q.y, q.z, q.w});
        e.color.add({std::clamp(double(l->color.r), 0.0, 1.0),
                     std::clamp(double(l->color.g), 0.0, 1.0),
                     std::clamp(double(l->color.b), 0.0, 1.0)});
    }
}

// The scene's size: the diagonal of the box around every world-space vertex,
// camera and light at the first frame. Tolerances are parts of it.
void Exporter::measure() {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    auto take = [&](const Vector& p) {
        const double v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i)
            if (std::isfinite(v[i])) {
                lo[i] = std::min(lo[i], v[i]);
                hi[i] = std::max(hi[i], v[i]);
            }
    };
    for (const ObjectEntry& e : objects_) {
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
    for (const CameraEntry& e : cameras_) take(e.camera->position);
    for (const LightEntry& e : lights_) take(e.light->position);
    double d = 0;
    for (int i = 0; i < 3; ++i)
        if (hi[i] >= lo[i]) d += (hi[i] - lo[i]) * (hi[i] - lo[i]);
    size_ = d > 0 ? std::sqrt(d) : 1.0;
}

void Exporter::sample() {
    const float saved = scene_->frame;
    const bool evaluate = scene_->keyframer && scene_->world;
    for (size_t k = 0; k < frames_.size(); ++k) {
        if (evaluate) {
            scene_->frame = frames_[k];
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
    for (ObjectEntry& e : objects_) {
        MeshInfo& info = meshes_[e.object];
        for (const Morph& m : e.morphs)
            for (int32_t id : {m.from, m.to})
                if (id >= 0 && id != e.object->id &&
                    std::find(info.targets.begin(), info.targets.end(), id) == info.targets.end())
                    info.targets.push_back(id);
    }
    for (ObjectEntry& e : objects_) build_morph_weights(e);
}

// The engine blends (1 - alpha) of `from` with alpha of `to`; as offsets from
// the object's own shape those are the weights of the two targets.
void Exporter::build_morph_weights(ObjectEntry& e) {
    const std::vector<int32_t>& targets = meshes_[e.object].targets;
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

std::string uri_escape(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || std::strchr("-._~", c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Exporter::image_name(const std::string& map_name) {
    std::string leaf = map_name;
    size_t cut = leaf.find_last_of("/\\");
    if (cut != std::string::npos) leaf = leaf.substr(cut + 1);
    size_t dot = leaf.find('.');
    if (dot != std::string::npos) leaf = leaf.substr(0, dot);
    std::string clean;
    for (unsigned char c : leaf) clean += std::isalnum(c) || c == '-' || c == '_' ? char(c) : '_';
    if (clean.empty()) clean = "map";
    std::string name = stem_ + "-" + clean + ".png";
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const auto& image : images_) taken = taken || image.first == name;
        if (!taken) return name;
        name = stem_ + "-" + clean + "-" + std::to_string(n) + ".png";
    }
}

int Exporter::texture_index(const MaterialMap& map) {
    if (!map.filename || !*map.filename || !options_.load_texture) return -1;
    auto found = textures_.find(map.filename);
    if (found != textures_.end()) return found->second;
    uint8_t* png = nullptr;
    size_t size = 0;
    int index = -1;
    if (options_.load_texture(options_.texture_context, map.filename, &png, &size) == 0 && png &&
        size) {
        std::string name = image_name(map.filename);
        images_.emplace_back(name, std::vector<uint8_t>(png, png + size));
        json image = {{"name", map.filename}};
        if (binary_) {
            image["bufferView"] = w_.view(png, size, 0);
            image["mimeType"] = "image/png";
        } else {
            image["uri"] = uri_escape(name);
        }
        doc_["images"].push_back(image);
        const int wrap = (map.flags & map_mirror) ? gl_mirrored_repeat : gl_repeat;
        doc_["samplers"].push_back({{"wrapS", wrap}, {"wrapT", wrap}});
        const int last = int(doc_["images"].size()) - 1;
        doc_["textures"].push_back({{"source", last}, {"sampler", last}});
        index = last;
    }
    std::free(png);
    textures_[map.filename] = index;
    return index;
}

int Exporter::material_index(const Material* m) {
    if (!m) return -1;
    auto found = materials_.find(m);
    if (found != materials_.end()) return found->second;
    const double alpha = std::clamp(1.0 - double(m->transparency), 0.0, 1.0);
    json pbr = {{"metallicFactor", 0.0}, {"roughnessFactor", 1.0}};
    const int texture = texture_index(m->texture);
    if (texture >= 0) {
        // The texture takes the place of the diffuse colour, as the show draws it.
        pbr["baseColorFactor"] = {1.0, 1.0, 1.0, float(alpha)};
        pbr["baseColorTexture"] = {{"index", texture}};
    } else {
        pbr["baseColorFactor"] = {std::clamp(m->diffuse.r, 0.0f, 1.0f),
                                  std::clamp(m->diffuse.g, 0.0f, 1.0f),
                                  std::clamp(m->diffuse.b, 0.0f, 1.0f), float(alpha)};
    }
    json mat = {{"pbrMetallicRoughness", pbr}};
    if (m->name) mat["name"] = m->name;
    if (alpha < 1.0) mat["alphaMode"] = "BLEND";
    if (m->flags & material_twosided) mat["doubleSided"] = true;
    doc_["materials"].push_back(mat);
    const int index = int(doc_["materials"].size()) - 1;
    materials_[m] = index;
    return index;
}

int Exporter::build_mesh(const Object* o) {
    MeshInfo& info = meshes_[o];
    if (info.mesh >= 0) return info.mesh;
    const int32_t nv = o->vertices ? o->num_vertices : 0;
    const int32_t nf = o->faces ? o->num_faces : 0;
    if (nv <= 0 || nf <= 0) return -1;

    std::vector<float> positions(size_t(nv) * 3), normals(size_t(nv) * 3), uv(size_t(nv) * 2);
    bool has_normals = false, has_uv = false;
    for (int32_t i = 0; i < nv; ++i) {
        const Vertex& v = o->vertices[i];
        D3 p = point_to_gltf(v.pos);
        positions[i * 3] = float(p.x);
        positions[i * 3 + 1] = float(p.y);
        positions[i * 3 + 2] = float(p.z);
        has_normals = has_normals || v.normal.x != 0 || v.normal.y != 0 || v.normal.z != 0;
        has_uv = has_uv || v.u != 0 || v.v != 0;
        uv[i * 2] = v.u;
        uv[i * 2 + 1] = 1.0f - v.v;
    }
    json attributes = {{"POSITION", w_.floats(positions, 3, gl_array_buffer, true)}};
    if (has_normals) {
        for (int32_t i = 0; i < nv; ++i) {
            // The engine's normals follow its left-handed axes; in glTF's they
            // are turned to the side the faces' winding makes the front.
            const Vector& n = o->vertices[i].normal;
            D3 g = unit({-double(n.x), -double(n.y), double(n.z)});
            // glTF takes unit normals only; a degenerate face's vertex gets one
            // that points up.
            if (length(g) == 0) g = {0, 1, 0};
            normals[i * 3] = float(g.x);
            normals[i * 3 + 1] = float(g.y);
            normals[i * 3 + 2] = float(g.z);
        }
        attributes["NORMAL"] = w_.floats(normals, 3, gl_array_buffer, false);
    }
    if (has_uv) attributes["TEXCOORD_0"] = w_.floats(uv, 2, gl_array_buffer, false);

    json targets = json::array();
    for (int32_t id : info.targets) {
        const Object* partner = morph_partner(id, o);
        std::vector<float> delta(size_t(nv) * 3, 0.0f);
        if (partner) {
            for (int32_t i = 0; i < nv; ++i) {
                D3 a = point_to_gltf(o->vertices[i].pos);
                D3 b = point_to_gltf(partner->vertices[i].pos);
                delta[i * 3] = float(b.x - a.x);
                delta[i * 3 + 1] = float(b.y - a.y);
                delta[i * 3 + 2] = float(b.z - a.z);
            }
        }
        targets.push_back({{"POSITION", w_.floats(delta, 3, gl_array_buffer, true)}});
    }

    // One primitive per material, in the order the faces first use them.
    std::vector<const Material*> order;
    std::map<const Material*, std::vector<uint32_t>> groups;
    for (int32_t j = 0; j < nf; ++j) {
        const Face& f = o->faces[j];
        if (f.a < 0 || f.a >= nv || f.b < 0 || f.b >= nv || f.c < 0 || f.c >= nv) continue;
        auto [it, fresh] = groups.try_emplace(f.mat);
        if (fresh) order.push_back(f.mat);
        it->second.insert(it->second.end(), {uint32_t(f.a), uint32_t(f.b), uint32_t(f.c)});
    }
    if (order.empty()) return -1;
    json primitives = json::array();
    for (const Material* m : order) {
        json p = {{"attributes", attributes}, {"indices", w_.indices(groups[m], uint32_t(nv))}};
        int mi = material_index(m);
        if (mi >= 0) p["material"] = mi;
        if (!targets.empty()) p["targets"] = targets;
        primitives.push_back(p);
    }
    json mesh = {{"primitives", primitives}};
    if (o->name) mesh["name"] = o->name;
    if (!targets.empty()) mesh["weights"] = std::vector<float>(targets.size(), 0.0f);
    doc_["meshes"].push_back(mesh);
    info.mesh = int(doc_["meshes"].size()) - 1;
    return info.mesh;
}

// Writes a curve as a channel, or nothing when it is constant.
void Exporter::channel(const Curve& c, Interp interp, double tol, const json& target) {
    if (c.width == 0 || c.frames() < 2) return;
    std::vector<size_t> kept = kept_samples(c, times_, interp, tol);
    if (kept.empty()) return;
    auto in = inputs_.find(kept);
    int input;
    if (in != inputs_.end()) {
        input = in->second;
    } else {
        std::vector<float> t;
        for (size_t k : kept) t.push_back(float(times_[k]));
        input = w_.floats(t, 1, 0, true);
        inputs_[kept] = input;
    }
    std::vector<float> values;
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

json pointer_target(const std::string& pointer) {
    return {{"path", "pointer"},
            {"extensions", {{"KHR_animation_pointer", {{"pointer", pointer}}}}}};
}

void Exporter::build_nodes() {
    json& nodes = doc_["nodes"];
    const double move_tol = 1e-6 * size_;
    const double unit_tol = 1e-6;
    std::vector<std::vector<int>> children(objects_.size());
    json roots = json::array();
    for (size_t i = 0; i < objects_.size(); ++i) {
        ObjectEntry& e = objects_[i];
        const Object* o = e.object;
        json node = json::object();
        if (o->name) node["name"] = o->name;
        node["translation"] = {float(e.t.row(0)[0]), float(e.t.row(0)[1]), float(e.t.row(0)[2])};
        node["rotation"] = quat_json(e.r.row(0));
        node["scale"] = {float(e.s.row(0)[0]), float(e.s.row(0)[1]), float(e.s.row(0)[2])};
        e.gltf_node = int(nodes.size());
        nodes.push_back(node);
        if (e.parent >= 0)
            children[e.parent].push_back(e.gltf_node);
        else
            roots.push_back(e.gltf_node);
        const int mesh = (o->flags & object_dummy) ? -1 : build_mesh(o);
        if (mesh < 0) continue;
        const bool always_shown = e.visible.frames() &&
                                  kept_samples(e.visible, times_, Interp::step, 0).empty() &&
                                  e.visible.row(0)[0] == 1.0;
        if (always_shown && !e.has_hide) {
            e.mesh_node = e.gltf_node;
            nodes[e.gltf_node]["mesh"] = mesh;
        } else {
            // Hiding scales the mesh's own node to nothing, so that the object's
            // children stay in view.
            json m = {{"mesh", mesh}};
            if (o->name) m["name"] = std::string(o->name) + " (mesh)";
            const float shown = float(e.visible.row(0)[0]);
            m["scale"] = {shown, shown, shown};
            e.mesh_node = int(nodes.size());
            nodes.push_back(m);
            children[i].push_back(e.mesh_node);
        }
        if (e.weights.width) {
            std::vector<float> first(e.weights.row(0), e.weights.row(0) + e.weights.width);
            nodes[e.mesh_node]["weights"] = first;
        }
    }
    for (size_t i = 0; i < objects_.size(); ++i)
        if (!children[i].empty()) nodes[objects_[i].gltf_node]["children"] = children[i];

    for (size_t i = 0; i < cameras_.size(); ++i) {
        CameraEntry& e = cameras_[i];
        json camera = {{"type", "perspective"},
                       {"perspective",
                        {{"yfov", float(e.yfov.row(0)[0])},
                         {"aspectRatio", options_.aspect},
                         {"znear", float(size_ * 1e-3)},
                         {"zfar", float(size_ * 100)}}}};
        if (e.camera->name) camera["name"] = e.camera->name;
        doc_["cameras"].push_back(camera);
        json node = {
            {"camera", int(i)},
            {"translation", {float(e.t.row(0)[0]), float(e.t.row(0)[1]), float(e.t.row(0)[2])}},
            {"rotation", quat_json(e.r.row(0))}};
        if (e.camera->name) node["name"] = e.camera->name;
        e.gltf_node = int(nodes.size());
        roots.push_back(e.gltf_node);
        nodes.push_back(node);
    }
    for (size_t i = 0; i < lights_.size(); ++i) {
        LightEntry& e = lights_[i];
        const Light* l = e.light;
        json light = {
            {"color",
             {float(e.color.row(0)[0]), float(e.color.row(0)[1]), float(e.color.row(0)[2])}},
            {"intensity", 1.0}};
        if (l->kind == light_spot) {
            // Hotspot and falloff are whole cone angles in degrees; glTF wants
            // half angles in radians, the inner one strictly smaller.
            double outer = std::clamp(double(l->falloff) * kPi / 360.0, 1e-4, kPi / 2);
            double inner = std::clamp(double(l->hotspot) * kPi / 360.0, 0.0, outer * 0.999);
            light["type"] = "spot";
            light["spot"] = {{"innerConeAngle", float(inner)}, {"outerConeAngle", float(outer)}};
        } else {
            light["type"] = "point";
        }
        if (l->name) light["name"] = l->name;
        doc_["extensions"]["KHR_lights_punctual"]["lights"].push_back(light);
        json node = {
            {"translation", {float(e.t.row(0)[0]), float(e.t.row(0)[1]), float(e.t.row(0)[2])}},
            {"extensions", {{"KHR_lights_punctual", {{"light", int(i)}}}}}};
        if (l->kind == light_spot) node["rotation"] = quat_json(e.r.row(0));
        if (l->name) node["name"] = l->name;
        e.gltf_node = int(nodes.size());
        roots.push_back(e.gltf_node);
        nodes.push_back(node);
    }
    doc_["scenes"] = json::array({{{"nodes", roots}}});
    doc_["scene"] = 0;

    // The motion.
    for (ObjectEntry& e : objects_) {
        if (!e.node) continue;
        channel(e.t, Interp::linear, move_tol, {{"node", e.gltf_node}, {"path", "translation"}});
        channel(e.r, Interp::slerp, unit_tol, {{"node", e.gltf_node}, {"path", "rotation"}});
        channel(e.s, Interp::linear, unit_tol, {{"node", e.gltf_node}, {"path", "scale"}});
        if (e.mesh_node >= 0 && e.mesh_node != e.gltf_node) {
            Curve scale{3};
            for (size_t k = 0; k < e.visible.frames(); ++k) {
                double v = e.visible.row(k)[0];
                scale.add({v, v, v});
            }
            channel(scale, Interp::step, 0, {{"node", e.mesh_node}, {"path", "scale"}});
        }
        if (e.weights.width && e.mesh_node >= 0)
            channel(e.weights, Interp::linear, unit_tol,
                    {{"node", e.mesh_node}, {"path", "weights"}});
    }
    for (size_t i = 0; i < cameras_.size(); ++i) {
        const int node = cameras_[i].gltf_node;
        channel(cameras_[i].t, Interp::linear, move_tol, {{"node", node}, {"path", "translation"}});
        channel(cameras_[i].r, Interp::slerp, unit_tol, {{"node", node}, {"path", "rotation"}});
        channel(cameras_[i].yfov, Interp::linear, unit_tol,
                pointer_target("/cameras/" + std::to_string(i) + "/perspective/yfov"));
    }
    for (size_t i = 0; i < lights_.size(); ++i) {
        const int node = lights_[i].gltf_node;
        channel(lights_[i].t, Interp::linear, move_tol, {{"node", node}, {"path", "translation"}});
        if (lights_[i].light->kind == light_spot)
            channel(lights_[i].r, Interp::slerp, unit_tol, {{"node", node}, {"path", "rotation"}});
        channel(lights_[i].color, Interp::linear, unit_tol,
                pointer_target("/extensions/KHR_lights_punctual/lights/" + std::to_string(i) +
                               "/color"));
    }
}

void Exporter::finish(GltfDocument* out) {
    json used = json::array();
    if (!lights_.empty()) used.push_back("KHR_lights_punctual");
    bool pointers = false;
    for (const json& c : animation_channels_)
        pointers = pointers || c["target"]["path"] == "pointer";
    if (pointers) used.push_back("KHR_animation_pointer");
    if (!used.empty()) doc_["extensionsUsed"] = used;
    if (!animation_channels_.empty())
        doc_["animations"] = json::array({{{"name", "keyframer"},
                                           {"channels", animation_channels_},
                                           {"samplers", animation_samplers_}}});
    if (!w_.bin.empty()) {
        json buffer = {{"byteLength", w_.bin.size()}};
        if (!binary_) buffer["uri"] = uri_escape(stem_ + ".bin");
        doc_["buffers"] = json::array({buffer});
        doc_["bufferViews"] = w_.views;
        doc_["accessors"] = w_.accessors;
    }
    for (const char* key : {"images", "samplers", "textures", "materials", "meshes", "cameras"})
        if (doc_.contains(key) && doc_[key].empty()) doc_.erase(key);

    std::string text = doc_.dump();
    std::vector<uint8_t> main;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> side;
    if (binary_) {
        main = gltf_detail::glb(text, w_.bin);
    } else {
        main.assign(text.begin(), text.end());
        if (!w_.bin.empty()) side.emplace_back(stem_ + ".bin", std::move(w_.bin));
        for (auto& image : images_) side.push_back(std::move(image));
    }
    gltf_detail::fill_document(main, side, out);
}

int Exporter::run(GltfDocument* out) {
    if (int err = choose_frames()) return err;
    collect();
    sample();
    doc_["asset"] = {{"version", "2.0"}, {"generator", "kelpo scene engine"}};
    doc_["nodes"] = json::array();
    for (const char* key : {"images", "samplers", "textures", "materials", "meshes", "cameras"})
        doc_[key] = json::array();
    build_nodes();
    finish(out);
    return err_ok;
}

}  // namespace

void gltf_default_options(GltfOptions* options) {
    *options = GltfOptions{};
    options->fps = 30.0f;
    options->animation = 1;
    options->aspect = 4.0f / 3.0f;
}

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
        gltf_free_document(out);
        return err_nomem;
    }
}
