// Setting up a scene's view (cameras, textures, palette) and drawing its frames
// with the depth-tested fillers.
#include "view/scene_view.h"

#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>

#include "image/dac.h"
#include "image/image_file.h"
#include "image/map_file.h"
#include "scene/scene.h"
#include "scene/vec3.h"

namespace {

// Colours that every palette keeps: behind the scene, and the player's text with
// its shadow.
constexpr uint8_t background_rgb[3] = {40, 44, 56};
constexpr uint8_t text_rgb[3] = {255, 255, 255};
constexpr uint8_t shadow_rgb[3] = {0, 0, 0};

// Light that reaches every face, so that nothing turned away from all lights is
// lost in black.
constexpr float minimum_ambient = 0.18f;
// The head light of a scene without lights is a little weaker than full, so that
// faces seen head-on keep their diffuse colour.
constexpr float head_light = 0.82f;
// Corners whose smoothed normal is more than about 40 degrees off a face's are on
// an edge the face does not share its shading across.
constexpr float crease_cosine = 0.76f;
// Textures larger than this (after rounding up to powers of two) are sampled
// down: nothing at the frame sizes we draw needs more texels.
constexpr int32_t max_texture_side = 1024;
// Pixels of each texture that the palette's histogram sees, at most.
constexpr int32_t histogram_side = 128;

// True colour. Tiles of this many samples a side are drawn by one thread each.
constexpr int32_t tile_side = 64;
constexpr int32_t max_antialias = 8;
// Faces are split into runs of this many for shading in parallel.
constexpr int32_t run_faces = 2048;
// Faces are clipped where they would reach farther than this many half-widths
// (or half-heights) from the picture's centre: far enough that almost no face
// is cut, near enough that the fillers' arithmetic stays exact.
constexpr float guard_band = 4.0f;
// Light that every face gets whatever the scene's ambient colour, so that a side
// turned from every light keeps its shape rather than going black.
constexpr float ambient_floor = 0.08f;
// The highlight's exponent at full shininess is 2^10, as sharp as a mirror's.
constexpr float shininess_octaves = 10.0f;
// A material this transparent or less counts as opaque.
constexpr float opaque_below = 0.004f;
// A map's tiling bit that stops it repeating: its edge texels go on.
constexpr int32_t map_no_tile = 0x10;

// The automatic camera: its field of view, height above the box's centre and
// one turn every this many frames.
constexpr float auto_fov_degrees = 45.0f;
constexpr float auto_elevation = 0.42f;  // radians
constexpr float auto_turn_frames = 360.0f;
constexpr float auto_start_angle = 0.5f;  // radians, from the front (-y)

using vec3::cross;
using vec3::dot;
using vec3::sub;
using vec3::transformed;
using vec3::unit;  // a zero or unmeasurable vector gives the zero vector

int32_t power_of_two_at_least(int32_t n) {
    int32_t p = 1;
    while (p < n && p < max_texture_side) p *= 2;
    return p;
}

uint8_t to_byte(float c) { return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

bool drawn(const Object& object) {
    return object.num_faces > 0 && object.faces && object.vertices &&
           !(object.flags & (object_hidden | object_display_hidden | object_dummy));
}

// A corner while a face is clipped and projected.
struct Corner {
    Vector p;  // camera space
    float u, v, shade;
};

Corner along(const Corner& a, const Corner& b, float near) {
    const float t = (near - a.p.z) / (b.p.z - a.p.z);
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    return {{mix(a.p.x, b.p.x), mix(a.p.y, b.p.y), near},
            mix(a.u, b.u),
            mix(a.v, b.v),
            mix(a.shade, b.shade)};
}

}  // namespace

SceneView::SceneView(const SceneViewOptions& options)
    : width_(std::max(options.width, 1)),
      height_(std::max(options.height, 1)),
      aspect_(options.square_pixels ? float(height_) / float(width_) : 0.75f),
      pixels_(size_t(width_) * height_),
      depth_(size_t(width_) * height_),
      nearest_cache_(options.palette ? size_t(1) << 18 : 0, int16_t(-1)),
      palette_mode_(options.palette),
      lighting_(options.lighting),
      transparent_(options.transparent),
      samples_(std::clamp(options.antialias, 1, max_antialias)) {
    collect();
    place_unanimated_objects();
    load_textures(options.texture_directory);
    if (palette_mode_) {
        build_palette();
    } else {
        pixels_.clear();
        depth_.clear();
        sample_width_ = width_ * samples_;
        sample_height_ = height_ * samples_;
        samples_rgba_.resize(size_t(sample_width_) * sample_height_);
        sample_depth_.resize(samples_rgba_.size());
        rgba_.resize(size_t(width_) * height_ * 4);
        for (TextureImage& t : textures_)
            t.colour = {t.rgba.data(), t.width, t.height, false, false};
        smooth_.resize(objects_.size());
        for (size_t i = 0; i < objects_.size(); ++i)
            if (scene_smooth_normals(objects_[i], &smooth_[i]) != err_ok) smooth_[i] = {};
        tiles_x_ = (sample_width_ + tile_side - 1) / tile_side;
        tiles_y_ = (sample_height_ + tile_side - 1) / tile_side;
        tile_faces_.resize(size_t(tiles_x_) * tiles_y_);
        pool_ = std::make_unique<TilePool>(options.threads);
    }
    for (Camera* camera : cameras_) fit(camera);
    frame_box();
}

SceneView::~SceneView() {
    for (SmoothMesh& mesh : smooth_) scene_free_smooth(&mesh);
}

void SceneView::collect() {
    Scene* scene = nullptr;
    scene_get_current(&scene);
    if (!scene) return;
    for (WorldNode* node = scene->world; node; node = node->next) {
        if (!node->record) continue;
        switch (node->type) {
            case world_camera:
                cameras_.push_back(static_cast<Camera*>(node->record));
                break;
            case world_light:
                lights_.push_back(static_cast<const Light*>(node->record));
                break;
            case world_object:
                objects_.push_back(static_cast<Object*>(node->record));
                break;
            case world_ambient:
                ambient_ = static_cast<const Ambient*>(node->record)->color;
                break;
            case world_material: {
                MaterialLook look;
                look.material = static_cast<const Material*>(node->record);
                look.flat = look.material->shading == shading_flat;
                looks_.push_back(look);
                break;
            }
            default:
                break;
        }
    }
    if (scene->keyframer) {
        first_frame_ = scene->frame_start;
        last_frame_ = std::max(scene->frame_end, scene->frame_start);
        animated_ = last_frame_ > first_frame_;
    }
}

void SceneView::place_unanimated_objects() {
    // Only the keyframer gives an object its matrix; one that no keyframer node
    // animates (every object of a file without a keyframer) stays where its
    // vertices are.
    Scene* scene = nullptr;
    scene_get_current(&scene);
    std::set<const void*> animated;
    for (const TrackNode* n = scene ? scene->keyframer : nullptr; n; n = n->next)
        if (n->type == node_object && n->record) animated.insert(n->record);
    for (Object* object : objects_)
        if (!animated.count(object)) mat_identity(&object->matrix);
}

void SceneView::load_textures(const std::string& directory) {
    std::map<std::string, int32_t> by_name;
    for (MaterialLook& look : looks_) {
        const char* name = look.material->texture.filename;
        if (!name || !*name) continue;
        auto known = by_name.find(name);
        if (known != by_name.end()) {
            look.texture = known->second;
            continue;
        }
        by_name[name] = -1;
        const std::string path = image::find_map(directory, name);
        image::Rgba picture;
        const image::Status status =
            path.empty() ? image::Status::missing : image::load_file(path, &picture);
        if (status != image::Status::ok || picture.width <= 0 || picture.height <= 0) {
            problems_.push_back("cannot read the texture map " + std::string(name) +
                                " of material " +
                                (look.material->name ? look.material->name : "(none)") + ": " +
                                image::status_text(status) + "; it is shaded instead");
            continue;
        }
        // Nearest-texel resampling to powers of two keeps every texel's colour
        // and lets the filler repeat the texture by masking.
        TextureImage t;
        t.width = power_of_two_at_least(picture.width);
        t.height = power_of_two_at_least(picture.height);
        t.rgba.resize(size_t(t.width) * t.height * 4);
        for (int32_t y = 0; y < t.height; ++y) {
            const int32_t sy = int32_t(int64_t(y) * picture.height / t.height);
            for (int32_t x = 0; x < t.width; ++x) {
                const int32_t sx = int32_t(int64_t(x) * picture.width / t.width);
                std::copy_n(&picture.pixels[(size_t(sy) * picture.width + sx) * 4], 4,
                            &t.rgba[(size_t(y) * t.width + x) * 4]);
            }
        }
        look.texture = int32_t(textures_.size());
        by_name[name] = look.texture;
        textures_.push_back(std::move(t));
    }
}

const SceneView::MaterialLook& SceneView::look_of(const Material* material) const {
    for (const MaterialLook& look : looks_)
        if (look.material == material) return look;
    return default_look_;
}

// The colour a material is shaded in: its diffuse colour, or its ambient one when
// the diffuse is black, or a light grey for faces without a material.
static Color base_colour(const Material* m) {
    if (!m) return {0.72f, 0.72f, 0.72f};
    const Color& d = m->diffuse;
    if (d.r + d.g + d.b > 0.0f) return d;
    const Color& a = m->ambient;
    if (a.r + a.g + a.b > 0.0f) return a;
    return d;
}

void SceneView::build_palette() {
    // Each ramp runs from black to the material's colour; the quantiser sees
    // every step, weighted by how many faces use the material, and the texels of
    // every texture.
    std::map<const Material*, uint32_t> faces_of;
    for (const Object* object : objects_)
        for (int32_t i = 0; i < object->num_faces && object->faces; ++i)
            ++faces_of[object->faces[i].mat];
    std::map<uint32_t, uint32_t> counts;
    auto add = [&counts](uint8_t r, uint8_t g, uint8_t b, uint32_t n) {
        counts[(uint32_t(r) << 16) | (uint32_t(g) << 8) | b] += n;
    };
    auto add_ramp = [&](const Material* m) {
        const Color c = base_colour(m);
        const uint32_t weight = 64 + std::min<uint32_t>(faces_of[m], 4096) / 4;
        for (int32_t i = 0; i < ramp_levels; ++i) {
            const float s = float(i) / float(ramp_levels - 1);
            add(to_byte(c.r * s), to_byte(c.g * s), to_byte(c.b * s), weight);
        }
    };
    for (const MaterialLook& look : looks_)
        if (look.texture < 0) add_ramp(look.material);
    if (faces_of.count(nullptr)) add_ramp(nullptr);
    for (const TextureImage& t : textures_) {
        const int32_t step_x = std::max(1, t.width / histogram_side);
        const int32_t step_y = std::max(1, t.height / histogram_side);
        for (int32_t y = 0; y < t.height; y += step_y)
            for (int32_t x = 0; x < t.width; x += step_x) {
                const uint8_t* p = &t.rgba[(size_t(y) * t.width + x) * 4];
                add(p[0], p[1], p[2], 1);
            }
    }

    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_histogram* histogram = liq_histogram_create(attr);
    std::vector<liq_histogram_entry> entries;
    entries.reserve(counts.size());
    for (const auto& [rgb, n] : counts)
        entries.push_back({{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255}, n});
    for (const uint8_t* fixed : {background_rgb, text_rgb, shadow_rgb})
        liq_histogram_add_fixed_color(histogram, {fixed[0], fixed[1], fixed[2], 255}, 0);
    if (!entries.empty())
        liq_histogram_add_colors(histogram, attr, entries.data(), int(entries.size()), 0);
    liq_result* result = nullptr;
    if (liq_histogram_quantize(histogram, attr, &result) == LIQ_OK) {
        const liq_palette* p = liq_get_palette(result);
        for (unsigned i = 0; i < p->count && i < 256; ++i) {
            palette_[i * 3] = p->entries[i].r;
            palette_[i * 3 + 1] = p->entries[i].g;
            palette_[i * 3 + 2] = p->entries[i].b;
        }
        // Unused entries repeat the first, so that a nearest search never
        // prefers one.
        for (unsigned i = p->count; i < 256; ++i) std::copy_n(&palette_[0], 3, &palette_[i * 3]);
        liq_result_destroy(result);
    }
    liq_histogram_destroy(histogram);
    liq_attr_destroy(attr);

    background_ =
        nearest(background_rgb[0] / 255.0f, background_rgb[1] / 255.0f, background_rgb[2] / 255.0f);
    text_ = nearest(1, 1, 1);
    shadow_ = nearest(0, 0, 0);
    auto fill_ramp = [this](MaterialLook& look) {
        const Color c = base_colour(look.material);
        for (int32_t i = 0; i < ramp_levels; ++i) {
            const float s = float(i) / float(ramp_levels - 1);
            look.ramp[i] = nearest(c.r * s, c.g * s, c.b * s);
        }
    };
    for (MaterialLook& look : looks_) fill_ramp(look);
    fill_ramp(default_look_);
    for (TextureImage& t : textures_) {
        t.texels.resize(size_t(t.width) * t.height);
        for (size_t i = 0; i < t.texels.size(); ++i)
            t.texels[i] = nearest(t.rgba[i * 4] / 255.0f, t.rgba[i * 4 + 1] / 255.0f,
                                  t.rgba[i * 4 + 2] / 255.0f);
        t.rgba.clear();
        t.rgba.shrink_to_fit();
    }
}

uint8_t SceneView::nearest(float r, float g, float b) {
    const int32_t qr = to_byte(r) >> 2, qg = to_byte(g) >> 2, qb = to_byte(b) >> 2;
    const size_t key = (size_t(qr) << 12) | (size_t(qg) << 6) | size_t(qb);
    if (nearest_cache_[key] >= 0) return uint8_t(nearest_cache_[key]);
    // The cache's 6-bit cell at its 8-bit centre, as the DAC would show it.
    const int32_t cr = image::dac_widen(uint8_t(qr)), cg = image::dac_widen(uint8_t(qg)),
                  cb = image::dac_widen(uint8_t(qb));
    int32_t best = 0;
    int64_t best_distance = INT64_MAX;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t dr = palette_[i * 3] - cr, dg = palette_[i * 3 + 1] - cg,
                      db = palette_[i * 3 + 2] - cb;
        // Green counts most and blue least, roughly as the eye weighs them.
        const int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    nearest_cache_[key] = int16_t(best);
    return uint8_t(best);
}

void SceneView::fit(Camera* camera) const {
    camera->width = float(width_);
    camera->height = float(height_);
    camera->aspect = aspect_;
}

Camera* SceneView::find_camera(const std::string& name) const {
    for (Camera* camera : cameras_)
        if (camera->name && name == camera->name) return camera;
    return nullptr;
}

void SceneView::frame_box() {
    // The box of everything drawn at the first frame, in world space.
    scene_set_camera(nullptr);
    Scene* scene = nullptr;
    scene_get_current(&scene);
    if (scene && scene->keyframer) {
        scene->frame = first_frame_;
        scene_update();
    } else {
        scene_transform();
    }
    Vector lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    for (const Object* object : objects_) {
        if (!drawn(*object)) continue;
        for (int32_t i = 0; i < object->num_vertices; ++i) {
            const Vector& p = object->vertices[i].tpos;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    }
    if (lo.x <= hi.x) {
        box_centre_ = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        box_radius_ = std::max(std::sqrt(dot(sub(hi, lo), sub(hi, lo))) / 2, 1e-3f);
    }
    // Close enough for a camera inside the scene, far enough for the depths'
    // precision.
    near_ = std::max(box_radius_ * 1e-4f, 1e-4f);
}

void SceneView::place_automatic_camera(float frame) {
    // The camera circles about the vertical through the box's centre, a little
    // above it, and sees the whole box's sphere.
    const float tan_half = std::tan(auto_fov_degrees * 0.5f * std::numbers::pi_v<float> / 180.0f);
    auto_camera_.fov = auto_fov_degrees;
    auto_camera_.width = float(width_);
    auto_camera_.height = float(height_);
    auto_camera_.aspect = aspect_;
    auto_camera_.persp_x = width_ * 0.5f / tan_half;
    auto_camera_.persp_y = height_ * 0.5f / aspect_ / tan_half;
    // The narrower of the two half-angles of the view.
    const float half_x = std::atan(width_ * 0.5f / auto_camera_.persp_x);
    const float half_y = std::atan(height_ * 0.5f / auto_camera_.persp_y);
    const float distance = box_radius_ * 1.08f / std::sin(std::min(half_x, half_y));
    const float angle = auto_start_angle +
                        2 * std::numbers::pi_v<float> * (frame - first_frame_) / auto_turn_frames;
    const float across = distance * std::cos(auto_elevation) * std::sin(angle);
    const float along = -distance * std::cos(auto_elevation) * std::cos(angle);
    const float above = distance * std::sin(auto_elevation);
    // The engine keeps y up (the readers exchange a file's y and z, which also
    // makes its space left-handed, as the camera's is).
    const Vector eye{box_centre_.x + across, box_centre_.y + above, box_centre_.z + along};
    auto_camera_.position = eye;
    auto_camera_.target = box_centre_;
    const Vector forward = unit(sub(box_centre_, eye));
    const Vector right = unit(cross(Vector{0, 1, 0}, forward));
    const Vector up = cross(forward, right);
    const Vector* rows[3] = {&right, &up, &forward};
    for (int r = 0; r < 3; ++r) {
        auto_camera_.matrix.m[r][0] = rows[r]->x;
        auto_camera_.matrix.m[r][1] = rows[r]->y;
        auto_camera_.matrix.m[r][2] = rows[r]->z;
        auto_camera_.matrix.m[r][3] = -dot(*rows[r], eye);
    }
}

void SceneView::evaluate(float frame, Camera* camera) {
    Scene* scene = nullptr;
    scene_get_current(&scene);
    if (!scene) return;
    Camera* through = camera ? camera : &auto_camera_;
    if (!camera) place_automatic_camera(frame);
    scene_set_camera(through);
    if (scene->keyframer) {
        // The last frame of the range is shown too, which scene_set_frame's
        // half-open range would refuse.
        scene->frame = std::clamp(frame, first_frame_, last_frame_);
        scene_update();
    } else {
        if (camera) camera_update(camera);
        scene_transform();
    }
    drawing_ = through;
}

bool SceneView::project(const Vector& p, float* x, float* y) const {
    if (!drawing_ || !(p.z > 0.0f)) return false;
    *x = p.x * drawing_->persp_x / p.z + width_ * 0.5f;
    *y = height_ * 0.5f - p.y * drawing_->persp_y / p.z;
    return true;
}

void SceneView::draw(float frame, Camera* camera) {
    evaluate(frame, camera);
    if (!palette_mode_) {
        if (drawing_) draw_true_colour(*drawing_);
        return;
    }
    std::fill(pixels_.begin(), pixels_.end(), background_);
    std::fill(depth_.begin(), depth_.end(), 0.0f);
    if (!drawing_) return;
    for (const Object* object : objects_)
        if (drawn(*object)) draw_object(*object, *drawing_);
}

void SceneView::draw_object(const Object& object, const Camera& camera) {
    // Normals from the transformed corners, so that morphing shapes are lit as
    // they stand; every face adds its own (by area) to its corners.
    vertex_normals_.assign(size_t(object.num_vertices), Vector{0, 0, 0});
    for (int32_t i = 0; i < object.num_faces; ++i) {
        const Face& f = object.faces[i];
        const Vector n = cross(sub(f.pb->tpos, f.pa->tpos), sub(f.pc->tpos, f.pa->tpos));
        for (int32_t corner : {f.a, f.b, f.c}) {
            if (corner < 0 || corner >= object.num_vertices) continue;
            Vector& sum = vertex_normals_[size_t(corner)];
            sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
        }
    }
    for (Vector& n : vertex_normals_) n = unit(n);

    // The lights in the camera's space, with their strength (the brightest of
    // their components).
    struct Lamp {
        Vector p;
        float strength;
    };
    std::vector<Lamp> lamps;
    for (const Light* light : lights_) {
        const float s =
            std::clamp(std::max({light->color.r, light->color.g, light->color.b}), 0.0f, 1.0f);
        if (s > 0.0f) lamps.push_back({transformed(camera.matrix, light->position), s});
    }
    const float ambient =
        std::clamp(std::max({ambient_.r, ambient_.g, ambient_.b, minimum_ambient}), 0.0f, 1.0f);
    auto shade = [&](const Vector& p, const Vector& n) {
        float s = ambient;
        if (lights_.empty()) {
            s += head_light * std::max(0.0f, -dot(n, unit(p)));
        } else {
            for (const Lamp& lamp : lamps)
                s += lamp.strength * std::max(0.0f, dot(n, unit(sub(lamp.p, p))));
        }
        return std::min(s, 1.0f);
    };

    const ViewTarget target{pixels_.data(), depth_.data(), width_, height_};
    const Material* last_material = nullptr;
    const MaterialLook* look = &look_of(nullptr);
    for (int32_t i = 0; i < object.num_faces; ++i) {
        const Face& f = object.faces[i];
        if (f.mat != last_material || i == 0) {
            look = &look_of(f.mat);
            last_material = f.mat;
        }
        const Vertex* v[3] = {f.pa, f.pb, f.pc};
        const int32_t index[3] = {f.a, f.b, f.c};
        if (v[0]->tpos.z < near_ && v[1]->tpos.z < near_ && v[2]->tpos.z < near_) continue;
        Vector face_normal = unit(cross(sub(v[1]->tpos, v[0]->tpos), sub(v[2]->tpos, v[0]->tpos)));
        // Both sides of a face are lit: the side the camera sees takes the light.
        const float side = dot(face_normal, v[0]->tpos) > 0.0f ? -1.0f : 1.0f;
        face_normal = {face_normal.x * side, face_normal.y * side, face_normal.z * side};

        const TextureImage* texture =
            look->texture >= 0 ? &textures_[size_t(look->texture)] : nullptr;
        Corner corners[3];
        for (int k = 0; k < 3; ++k) {
            corners[k].p = v[k]->tpos;
            if (texture) {
                corners[k].u = v[k]->u * texture->width;
                corners[k].v = (1.0f - v[k]->v) * texture->height;
                corners[k].shade = 1;
            } else {
                Vector n = face_normal;
                if (!look->flat && index[k] >= 0 && index[k] < object.num_vertices) {
                    const Vector& vn = vertex_normals_[size_t(index[k])];
                    n = {vn.x * side, vn.y * side, vn.z * side};
                    // A corner on a sharp edge (its smoothed normal far from the
                    // face's) takes the face's own: boxes stay flat, curved
                    // surfaces smooth.
                    if (dot(n, face_normal) < crease_cosine) n = face_normal;
                }
                corners[k].u = corners[k].v = 0;
                corners[k].shade = shade(v[k]->tpos, n);
            }
        }
        // Clipped at the near plane: one or two triangles.
        Corner polygon[4];
        int32_t count = 0;
        for (int k = 0; k < 3; ++k) {
            const Corner& a = corners[k];
            const Corner& b = corners[(k + 1) % 3];
            const bool a_in = a.p.z >= near_, b_in = b.p.z >= near_;
            if (a_in) polygon[count++] = a;
            if (a_in != b_in) polygon[count++] = along(a, b, near_);
        }
        ViewVertex screen[4];
        for (int32_t k = 0; k < count; ++k) {
            const Corner& c = polygon[k];
            screen[k] = {c.p.x * camera.persp_x / c.p.z + width_ * 0.5f,
                         height_ * 0.5f - c.p.y * camera.persp_y / c.p.z,
                         1.0f / c.p.z,
                         c.u,
                         c.v,
                         c.shade};
        }
        for (int32_t k = 1; k + 1 < count; ++k) {
            if (texture) {
                const ViewTexture t{texture->texels.data(), texture->width, texture->height};
                fill_textured_depth(target, screen[0], screen[k], screen[k + 1], t);
            } else {
                fill_ramp_depth(target, screen[0], screen[k], screen[k + 1], look->ramp.data(),
                                ramp_levels);
            }
        }
    }
}

// ---- true colour ----------------------------------------------------------

namespace {

Vector scaled(const Vector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vector rotated(const Matrix& m, const Vector& p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z,
            m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z,
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z};
}

// The cofactor matrix of m's 3 x 3 part: it takes a face's normal (a cross
// product of two edges) to the normal of the transformed face, under any scale
// or mirror.
Matrix cofactors(const Matrix& m) {
    auto c = [&](int r, int k) {
        const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        return m.m[r1][k1] * m.m[r2][k2] - m.m[r1][k2] * m.m[r2][k1];
    };
    Matrix out{};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) out.m[r][k] = c(r, k);
    return out;
}

Matrix product(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) {
            float v = k == 3 ? a.m[r][3] : 0.0f;
            for (int i = 0; i < 3; ++i) v += a.m[r][i] * b.m[i][k];
            out.m[r][k] = v;
        }
    return out;
}

// A corner of a face being clipped: camera-space position, map coordinates and
// its lit colours.
struct LitCorner {
    Vector p;
    float u, v;
    float a[6];  // as ShadedVertex::a
};

LitCorner mix(const LitCorner& a, const LitCorner& b, float t) {
    auto m = [t](float x, float y) { return x + (y - x) * t; };
    LitCorner out{
        {m(a.p.x, b.p.x), m(a.p.y, b.p.y), m(a.p.z, b.p.z)}, m(a.u, b.u), m(a.v, b.v), {}};
    for (int k = 0; k < 6; ++k) out.a[k] = m(a.a[k], b.a[k]);
    return out;
}

// Keeps the part of the polygon where `inside` (linear in the position) is at
// least 0.
template <class Distance>
int32_t clip(const LitCorner* in, int32_t count, LitCorner* out, Distance inside) {
    int32_t n = 0;
    for (int32_t k = 0; k < count; ++k) {
        const LitCorner& a = in[k];
        const LitCorner& b = in[(k + 1) % count];
        const float da = inside(a.p), db = inside(b.p);
        if (da >= 0) out[n++] = a;
        if ((da >= 0) != (db >= 0)) out[n++] = mix(a, b, da / (da - db));
    }
    return n;
}

// The map's placement on the surface: repeats (tiling), offset and rotation
// about the map's centre, as 3DS files give them.
struct MapTransform {
    float su = 1, sv = 1, ou = 0, ov = 0, cs = 1, sn = 0;
    explicit MapTransform(const MaterialMap* map) {
        if (!map) return;
        su = map->u_scale != 0 && std::isfinite(map->u_scale) ? map->u_scale : 1.0f;
        sv = map->v_scale != 0 && std::isfinite(map->v_scale) ? map->v_scale : 1.0f;
        ou = std::isfinite(map->u_offset) ? map->u_offset : 0.0f;
        ov = std::isfinite(map->v_offset) ? map->v_offset : 0.0f;
        const float a =
            std::isfinite(map->angle) ? map->angle * std::numbers::pi_v<float> / 180 : 0;
        cs = std::cos(a);
        sn = std::sin(a);
    }
    // (u, v) of a vertex to the picture's coordinates, v = 0 at its top row.
    void apply(float u, float v, float* tu, float* tv) const {
        const float x = u - 0.5f - ou, y = v - 0.5f - ov;
        const float rx = x * cs - y * sn, ry = x * sn + y * cs;
        *tu = rx * su + 0.5f;
        *tv = 1.0f - (ry * sv + 0.5f);
    }
};

}  // namespace

float SceneView::apparent_size(Camera* camera) {
    evaluate(first_frame_, camera);
    if (!drawing_) return 0;
    const Vector c = transformed(drawing_->matrix, box_centre_);
    if (c.z <= box_radius_) return c.z > -box_radius_ ? INFINITY : 0.0f;
    return 2 * box_radius_ * std::max(drawing_->persp_x, drawing_->persp_y) / c.z;
}

void SceneView::place_lamps(const Camera& camera) {
    lamps_.clear();
    for (const Light* light : lights_) {
        if (light->flags & light_off) continue;
        const float multiplier = (light->flags & light_multiplied) ? light->multiplier : 1.0f;
        ViewLamp lamp;
        lamp.position = transformed(camera.matrix, light->position);
        lamp.colour = {light->color.r * multiplier, light->color.g * multiplier,
                       light->color.b * multiplier};
        if (light->kind == light_spot) {
            lamp.spot = true;
            lamp.axis = unit(sub(transformed(camera.matrix, light->target), lamp.position));
            // The file's cone angles are whole angles, the fall-off the outer one.
            const float deg = std::numbers::pi_v<float> / 180.0f;
            const float fall = std::clamp(light->falloff, 0.0f, 179.0f);
            const float hot = std::clamp(light->hotspot, 0.0f, fall);
            lamp.cos_falloff = std::cos(fall * 0.5f * deg);
            lamp.cos_hotspot = std::cos(hot * 0.5f * deg);
        }
        lamps_.push_back(lamp);
    }
    lights_frame_.lamps = lamps_.data();
    lights_frame_.count = int32_t(lamps_.size());
    // The head light only for a scene without lights: one whose lights are all
    // switched off is dark, as it would render.
    lights_frame_.head_light = lights_.empty();
    lights_frame_.ambient = {std::max(ambient_.r, ambient_floor),
                             std::max(ambient_.g, ambient_floor),
                             std::max(ambient_.b, ambient_floor)};
}

void SceneView::draw_true_colour(const Camera& camera) {
    place_lamps(camera);
    // The runs keep their lists from frame to frame, and with them their memory.
    size_t count = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        const Object& o = *objects_[i];
        if (!drawn(o) || !smooth_[i].corners) continue;
        for (int32_t f = 0; f < o.num_faces; f += run_faces, ++count) {
            if (count == runs_.size()) runs_.emplace_back();
            FaceRun& run = runs_[count];
            run.object = i;
            run.first = f;
            run.end = std::min(o.num_faces, f + run_faces);
            run.opaque.clear();
            run.blended.clear();
        }
    }
    runs_.resize(count);
    pool_->run(int32_t(runs_.size()), [&](int32_t r) { shade_run(runs_[size_t(r)], camera); });

    // Opaque faces in scene order; the blended ones after them, farthest first,
    // ties in scene order.
    faces_.clear();
    std::vector<const std::pair<float, ColourFace>*> blended;
    for (const FaceRun& run : runs_) {
        for (const ColourFace& face : run.opaque) faces_.push_back(&face);
        for (const auto& face : run.blended) blended.push_back(&face);
    }
    std::stable_sort(blended.begin(), blended.end(),
                     [](const auto* a, const auto* b) { return a->first > b->first; });
    for (const auto* face : blended) faces_.push_back(&face->second);

    for (auto& list : tile_faces_) list.clear();
    for (const ColourFace* face : faces_) {
        const ColourFace& f = *face;
        const float x0 = std::min({f.v[0].x, f.v[1].x, f.v[2].x});
        const float x1 = std::max({f.v[0].x, f.v[1].x, f.v[2].x});
        const float y0 = std::min({f.v[0].y, f.v[1].y, f.v[2].y});
        const float y1 = std::max({f.v[0].y, f.v[1].y, f.v[2].y});
        const int32_t tx0 = std::clamp(int32_t(std::floor(x0)) / tile_side, 0, tiles_x_ - 1);
        const int32_t tx1 = std::clamp(int32_t(std::ceil(x1)) / tile_side, 0, tiles_x_ - 1);
        const int32_t ty0 = std::clamp(int32_t(std::floor(y0)) / tile_side, 0, tiles_y_ - 1);
        const int32_t ty1 = std::clamp(int32_t(std::ceil(y1)) / tile_side, 0, tiles_y_ - 1);
        if (x1 < 0 || y1 < 0 || x0 > sample_width_ || y0 > sample_height_) continue;
        for (int32_t ty = ty0; ty <= ty1; ++ty)
            for (int32_t tx = tx0; tx <= tx1; ++tx)
                tile_faces_[size_t(ty) * tiles_x_ + tx].push_back(face);
    }
    raster_tiles();
    resolve_samples();
}

void SceneView::shade_run(FaceRun& run, const Camera& camera) {
    const Object& object = *objects_[run.object];
    const SmoothMesh& mesh = smooth_[run.object];
    const Matrix normal_matrix = cofactors(product(camera.matrix, object.matrix));
    const bool unlit = lighting_ == ViewLighting::none;
    const float s = float(samples_);
    const float half_w = width_ * 0.5f, half_h = height_ * 0.5f;
    const float px = camera.persp_x, py = camera.persp_y;

    const Material* last_material = nullptr;
    const MaterialLook* look = &look_of(nullptr);
    for (int32_t i = run.first; i < run.end; ++i) {
        const Face& f = object.faces[i];
        if (i == run.first || f.mat != last_material) {
            look = &look_of(f.mat);
            last_material = f.mat;
        }
        const Vertex* v[3] = {f.pa, f.pb, f.pc};
        if (v[0]->tpos.z < near_ && v[1]->tpos.z < near_ && v[2]->tpos.z < near_) continue;
        const Material* m = look->material;
        const TextureImage* texture =
            look->texture >= 0 ? &textures_[size_t(look->texture)] : nullptr;

        const Vector face_normal =
            unit(cross(sub(v[1]->tpos, v[0]->tpos), sub(v[2]->tpos, v[0]->tpos)));
        // Every face is lit on the side the camera sees, two-sided or not, as
        // Blender shows an imported file: many programs wind whole meshes the
        // wrong way round, and they must not come out black or with holes.
        const bool back = dot(face_normal, v[0]->tpos) > 0.0f;
        const float side = back ? -1.0f : 1.0f;
        const bool flat = look->flat || (m && m->shading == shading_flat);
        // Phong and metal surfaces are lit at every pixel, gouraud ones at their
        // corners.
        const bool per_pixel =
            !unlit && !flat && m && (m->shading == shading_phong || m->shading == shading_metal);

        SurfaceLook surface{};
        surface.base = texture ? Color{1, 1, 1} : base_colour(m);
        if (m) {
            surface.self_illum = std::clamp(m->self_illum, 0.0f, 1.0f);
            surface.strength = std::clamp(m->shin_strength, 0.0f, 1.0f);
            surface.exponent = std::exp2(std::clamp(m->shininess, 0.0f, 1.0f) * shininess_octaves);
            // Metal highlights take the surface's own colour.
            surface.highlight = m->shading == shading_metal ? base_colour(m) : m->specular;
            if (surface.highlight.r + surface.highlight.g + surface.highlight.b <= 0)
                surface.strength = 0;
        }

        const MapTransform map(texture ? &m->texture : nullptr);
        LitCorner corners[3];
        for (int k = 0; k < 3; ++k) {
            LitCorner& c = corners[k];
            c.p = v[k]->tpos;
            c.u = c.v = 0;
            if (texture) map.apply(v[k]->u, v[k]->v, &c.u, &c.v);
            if (unlit) {
                c.a[0] = surface.base.r, c.a[1] = surface.base.g, c.a[2] = surface.base.b;
                c.a[3] = c.a[4] = c.a[5] = 0;
                continue;
            }
            Vector n = face_normal;
            if (!flat) {
                const int32_t split = mesh.corners[size_t(i) * 3 + k];
                n = unit(rotated(normal_matrix, mesh.normals[split]));
                if (dot(n, n) == 0) n = face_normal;
            }
            n = scaled(n, side);
            if (per_pixel) {
                c.a[0] = c.p.x, c.a[1] = c.p.y, c.a[2] = c.p.z;
                c.a[3] = n.x, c.a[4] = n.y, c.a[5] = n.z;
                continue;
            }
            Color lit, highlight;
            light_point(lights_frame_, surface, c.p, n, &lit, &highlight);
            c.a[0] = lit.r, c.a[1] = lit.g, c.a[2] = lit.b;
            c.a[3] = highlight.r, c.a[4] = highlight.g, c.a[5] = highlight.b;
        }
        if (flat && !unlit) {
            // One colour over a flat face: its corners' mean.
            float mean[6] = {};
            for (const LitCorner& c : corners)
                for (int k = 0; k < 6; ++k) mean[k] += c.a[k] / 3;
            for (LitCorner& c : corners) std::copy_n(mean, 6, c.a);
        }

        // Clipped in camera space before projection: at the near plane, and at
        // the guard band around the picture.
        LitCorner a_buf[10], b_buf[10];
        int32_t n = clip(corners, 3, a_buf, [&](const Vector& p) { return p.z - near_; });
        const float gx = guard_band * half_w, gy = guard_band * half_h;
        n = clip(a_buf, n, b_buf, [&](const Vector& p) { return gx * p.z - p.x * px; });
        n = clip(b_buf, n, a_buf, [&](const Vector& p) { return gx * p.z + p.x * px; });
        n = clip(a_buf, n, b_buf, [&](const Vector& p) { return gy * p.z - p.y * py; });
        n = clip(b_buf, n, a_buf, [&](const Vector& p) { return gy * p.z + p.y * py; });
        if (n < 3) continue;

        ShadedVertex screen[10];
        for (int32_t k = 0; k < n; ++k) {
            const LitCorner& c = a_buf[k];
            const float z = std::max(c.p.z, near_);
            ShadedVertex& out = screen[k];
            out.x = (c.p.x * px / z + half_w) * s;
            out.y = (half_h - c.p.y * py / z) * s;
            out.inv_z = 1.0f / z;
            out.u = c.u;
            out.v = c.v;
            std::copy_n(c.a, 6, out.a);
        }
        const float transparency = m ? std::clamp(m->transparency, 0.0f, 1.0f) : 0.0f;
        ColourFace face{};
        face.texture = texture ? &texture->colour : nullptr;
        face.opacity = 1.0f - transparency;
        face.blend = transparency <= opaque_below             ? blend_opaque
                     : (m->flags & material_transparency_add) ? blend_additive
                                                              : blend_over;
        face.per_pixel = per_pixel;
        face.surface = surface;
        face.lights = &lights_frame_;
        const float depth = (v[0]->tpos.z + v[1]->tpos.z + v[2]->tpos.z) / 3;
        for (int32_t k = 1; k + 1 < n; ++k) {
            face.v[0] = screen[0];
            face.v[1] = screen[k];
            face.v[2] = screen[k + 1];
            if (face.blend == blend_opaque)
                run.opaque.push_back(face);
            else
                run.blended.push_back({depth, face});
        }
    }
}

void SceneView::raster_tiles() {
    const uint32_t clear_colour = uint32_t(background_rgb[0]) | uint32_t(background_rgb[1]) << 8 |
                                  uint32_t(background_rgb[2]) << 16 |
                                  (transparent_ ? 0u : 0xFF000000u);
    pool_->run(tiles_x_ * tiles_y_, [&](int32_t t) {
        const int32_t tx = t % tiles_x_, ty = t / tiles_x_;
        ColourTarget target{samples_rgba_.data(),
                            sample_depth_.data(),
                            sample_width_,
                            sample_height_,
                            tx * tile_side,
                            ty * tile_side,
                            std::min(sample_width_, (tx + 1) * tile_side),
                            std::min(sample_height_, (ty + 1) * tile_side)};
        for (int32_t y = target.y0; y < target.y1; ++y) {
            const size_t row = size_t(y) * sample_width_;
            std::fill(&samples_rgba_[row + target.x0], &samples_rgba_[row + target.x1],
                      clear_colour);
            std::fill(&sample_depth_[row + target.x0], &sample_depth_[row + target.x1], 0.0f);
        }
        for (const ColourFace* face : tile_faces_[size_t(t)]) fill_colour_face(target, *face);
    });
}

void SceneView::resolve_samples() {
    const int32_t n = samples_;
    const uint32_t count = uint32_t(n * n);
    // Sample counts that are powers of two divide by a shift.
    const int32_t shift = (count & (count - 1)) == 0 ? __builtin_ctz(count) : -1;
    constexpr int32_t rows_per_task = 16;
    pool_->run((height_ + rows_per_task - 1) / rows_per_task, [&](int32_t task) {
        const int32_t y_end = std::min(height_, (task + 1) * rows_per_task);
        for (int32_t y = task * rows_per_task; y < y_end; ++y) {
            uint8_t* out = &rgba_[size_t(y) * width_ * 4];
            if (n == 1 && !transparent_) {
                std::memcpy(out, &samples_rgba_[size_t(y) * sample_width_], size_t(width_) * 4);
                continue;
            }
            for (int32_t x = 0; x < width_; ++x, out += 4) {
                uint32_t sum[4] = {0, 0, 0, 0};
                for (int32_t sy = 0; sy < n; ++sy) {
                    const uint32_t* p = &samples_rgba_[size_t(y * n + sy) * sample_width_ + x * n];
                    for (int32_t sx = 0; sx < n; ++sx) {
                        const uint32_t c = p[sx];
                        // Colours weighed by their coverage, so that a clear
                        // background does not tint the edges it shares a pixel
                        // with.
                        const uint32_t a = transparent_ ? c >> 24 : 1;
                        sum[0] += (c & 0xFF) * a;
                        sum[1] += (c >> 8 & 0xFF) * a;
                        sum[2] += (c >> 16 & 0xFF) * a;
                        sum[3] += c >> 24;
                    }
                }
                if (!transparent_) {
                    for (int k = 0; k < 4; ++k)
                        out[k] = uint8_t(shift >= 0 ? (sum[k] + count / 2) >> shift
                                                    : (sum[k] + count / 2) / count);
                    continue;
                }
                const uint32_t weight = sum[3];
                for (int k = 0; k < 3; ++k)
                    out[k] = weight ? uint8_t((sum[k] + weight / 2) / weight) : 0;
                out[3] = uint8_t((sum[3] + count / 2) / count);
            }
        }
    });
}
