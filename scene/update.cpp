// Bringing the current scene to its current frame: the track
// pass, the hierarchy pass and the camera pass.
#include "scene/update.h"
#include "scene/engine.h"
#include "scene/engine_state.h"
#include "scene/errors.h"
#include "scene/quaternion.h"
#include "scene/tracks.h"

namespace {

// The cast is unchecked, so the caller must choose Record from the node's type, as the switches in
// track_pass and inherit_from_object do.
template <typename Record>
Record* record_of(const TrackNode* node) {
    return static_cast<Record*>(node->record);
}

// The track evaluators' error codes are dropped for translate, scale and rotate: a null or empty
// track leaves the field as it was, and the matrix is built from that. The matrix is rebuilt from
// these three fields on each call, so a parent's matrix multiplied in by hierarchy_pass does not
// pile up from frame to frame.
void update_object(const TrackNode* node, float f) {
    auto* object = record_of<Object>(node);
    Track** tracks = node->tracks;
    track_eval_vector(tracks[slot_position], f, &object->translate);
    track_eval_vector(tracks[slot_object_scale], f, &object->scale);
    track_eval_rotation(tracks[slot_object_rotation], f, &object->rotate);
    // Starting at 0 leaves the object visible when the evaluator fails, since a negative frame
    // returns before anything is stored.
    int32_t hidden = 0;
    track_eval_hide(tracks[slot_object_hide], f, &hidden);
    bool morphing = track_eval_morph(tracks[slot_object_morph], f, &object->morph) == err_ok;
    // Both bits are cleared before being set again, so a state from an earlier frame cannot
    // linger; the object's other flags pass through unchanged.
    object->flags = (object->flags & ~(object_hidden | object_morph)) |
                    (hidden ? object_hidden : 0) | (morphing ? object_morph : 0);

    // A point is scaled first, then rotated, then translated, so the offset itself is not scaled.
    // With no rotation, scale 2 and translate.x 10, a point at x = 3 lands at 2 * 3 + 10 = 16.
    Matrix r, s;
    quat_to_matrix(&object->rotate, &r);
    r.m[0][3] = object->translate.x;
    r.m[1][3] = object->translate.y;
    r.m[2][3] = object->translate.z;
    mat_scaling(&object->scale, &s);
    mat_mul(&r, &s, &object->matrix);
}

// Writes one node's track values into its world record.
void track_pass(const TrackNode* node, float f) {
    Track** tracks = node->tracks;
    switch (node->type) {
        case node_camera: {
            auto* camera = record_of<Camera>(node);
            track_eval_vector(tracks[slot_position], f, &camera->position);
            track_eval_scalar(tracks[slot_camera_fov], f, &camera->fov);
            track_eval_scalar(tracks[slot_camera_roll], f, &camera->roll);
            break;
        }
        // A target node's record is the Camera itself, so two nodes fill separate fields of one
        // record.
        case node_camera_target:
            track_eval_vector(tracks[slot_position], f, &record_of<Camera>(node)->target);
            break;
        case node_light: {
            auto* light = record_of<Light>(node);
            track_eval_vector(tracks[slot_position], f, &light->position);
            track_eval_color(tracks[slot_light_color], f, &light->color);
            break;
        }
        case node_spotlight: {
            auto* light = record_of<Light>(node);
            track_eval_vector(tracks[slot_position], f, &light->position);
            track_eval_color(tracks[slot_light_color], f, &light->color);
            track_eval_scalar(tracks[slot_spot_roll], f, &light->roll);
            break;
        }
        case node_light_target:
            track_eval_vector(tracks[slot_position], f, &record_of<Light>(node)->target);
            break;
        case node_object:
            update_object(node, f);
            break;
        case node_ambient:
            track_eval_color(tracks[slot_ambient_color], f, &record_of<Ambient>(node)->color);
            break;
        default:
            break;
    }
}

void move_point(const Matrix* m, Vector* p) { mat_mul_point(m, p, p); }

// Carries an object's matrix to one child node.
void inherit_from_object(const Object* parent, const TrackNode* child) {
    const Matrix* m = &parent->matrix;
    switch (child->type) {
        case node_object: {
            auto* object = record_of<Object>(child);
            // The parent's matrix goes on the left, so it applies after the child's own. Input and
            // output are the same matrix, which mat_mul has to allow.
            mat_mul(m, &object->matrix, &object->matrix);
            break;
        }
        case node_camera:
            move_point(m, &record_of<Camera>(child)->position);
            break;
        case node_camera_target:
            move_point(m, &record_of<Camera>(child)->target);
            break;
        case node_light:
        case node_spotlight:
            move_point(m, &record_of<Light>(child)->position);
            break;
        case node_light_target:
            move_point(m, &record_of<Light>(child)->target);
            break;
        default:
            break;
    }
}

// A light under a camera moves with the camera's position (cameras have no
// matrix to carry).
void inherit_from_camera(const Camera* parent, const TrackNode* child) {
    // Only the position is offset, without any rotation: a light at (1, 0, 0) under a camera at
    // (5, 2, 0) moves to (6, 2, 0), and a spotlight's target stays put.
    if (child->type != node_light && child->type != node_spotlight) return;
    Light* light = record_of<Light>(child);
    vec_add(&parent->position, &light->position, &light->position);
}

// The readers always attach a block and a record, but an ambient node whose
// name did not resolve has no record; such nodes take no part.
bool usable(const TrackNode* node) { return node->record && node->tracks; }

// Each parent hands its matrix to its direct children only, so deeper levels depend on parents
// standing before their children in the list. With A over B over C listed in that order, B becomes
// A * B and then C becomes A * B * C; if B were listed before A, C would miss A's matrix.
void hierarchy_pass(const TrackNode* list) {
    for (const TrackNode* p = list; p; p = p->next) {
        if (!usable(p) || (p->type != node_object && p->type != node_camera)) continue;
        for (const TrackNode* c = p->child; c; c = c->brother) {
            if (!usable(c)) continue;
            if (p->type == node_object)
                inherit_from_object(record_of<Object>(p), c);
            else
                inherit_from_camera(record_of<Camera>(p), c);
        }
    }
}

}  // namespace

int scene_update() {
    Scene* scene = engine_state.scene;
    if (!scene || !scene->world || !scene->keyframer) return err_notloaded;
    const float f = scene->frame;
    // Cleared before the passes because scene_transform adds to the vertex count rather than
    // setting it.
    engine_state.work = {};
    for (const TrackNode* node = scene->keyframer; node; node = node->next) {
        if (!usable(node)) continue;
        track_pass(node, f);
        ++engine_state.work.nodes;
    }
    if (option_set(opt_hierarchy)) hierarchy_pass(scene->keyframer);
    // Runs after the hierarchy pass, which may still move a camera's position or target, and
    // before scene_transform, which uses the active camera's matrix. It asks only for a record, so
    // a camera node without tracks is updated too.
    for (const TrackNode* node = scene->keyframer; node; node = node->next)
        if (node->type == node_camera && node->record) camera_update(record_of<Camera>(node));
    if (option_set(opt_transform)) scene_transform();
    return err_ok;
}

UpdateWork scene_update_work() { return engine_state.work; }
