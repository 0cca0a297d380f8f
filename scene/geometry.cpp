// Bounding boxes and the box collision query.
#include <algorithm>
#include "scene/engine.h"
#include "scene/engine_state.h"
#include "scene/errors.h"
#include "scene/world_records.h"

namespace {

// An object without vertices keeps whatever box it had.
void object_bounds(Object* object) {
    if (object->num_vertices <= 0 || !object->vertices) return;
    // Starting from the first vertex rather than from zero keeps the box tight away from the
    // origin: x values -5 and -2 give -5 to -2, not -5 to 0.
    Vector lo = object->vertices[0].pos, hi = lo;
    for (int32_t i = 1; i < object->num_vertices; ++i) {
        const Vector& p = object->vertices[i].pos;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    object->bbox_min = lo;
    object->bbox_max = hi;
}

// Strictly inside on all three axes: a corner of the box itself is not.
bool inside(const Vector& p, const Object* box) {
    // This reads the world-space box, which object_bounds does not fill; it sets only bbox_min and
    // bbox_max.
    const Vector& lo = box->world_bbox_min;
    const Vector& hi = box->world_bbox_max;
    return lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y && lo.z < p.z && p.z < hi.z;
}

// The caller has checked that other->record is not null. *out is written only when err_ok is
// returned.
int collide_with(const Object* box, const WorldNode* other, int32_t* out) {
    switch (other->type) {
        case world_object: {
            // The minimum and maximum corners are tested in both directions, so containment is
            // found whichever box comes first: with box 2 to 3 and o 0 to 10 on each axis, the
            // first two tests fail and the third succeeds.
            const auto* o = static_cast<const Object*>(other->record);
            *out = inside(o->world_bbox_min, box) || inside(o->world_bbox_max, box) ||
                   inside(box->world_bbox_min, o) || inside(box->world_bbox_max, o);
            return err_ok;
        }
        case world_camera: {
            const auto* c = static_cast<const Camera*>(other->record);
            *out = inside(c->position, box) || inside(c->target, box);
            return err_ok;
        }
        case world_light: {
            // The target counts only for a spot light; for other kinds the position alone decides.
            const auto* l = static_cast<const Light*>(other->record);
            *out = inside(l->position, box) || (l->kind == light_spot && inside(l->target, box));
            return err_ok;
        }
        case world_material:
        case world_ambient:
            return err_badparam;
        default:
            return err_internal;
    }
}

}  // namespace

void scene_compute_bounds() {
    if (!engine_state.scene) return;
    for (WorldNode* node = engine_state.scene->world; node; node = node->next)
        if (Object* object = world_object_of(node)) object_bounds(object);
}

int scene_collide(WorldNode* first, WorldNode* second, int32_t* out) {
    if (!first || !second) return err_badparam;
    const Object* box = world_object_of(first);
    const WorldNode* other = second;
    // The roles swap only when the first node yields no object, so with two objects the first
    // stays the box.
    if (!box) {
        box = world_object_of(second);
        other = first;
    }
    // A null record is refused before the type is looked at, so an unknown type without a record
    // gives err_badparam, not err_internal.
    if (!box || !other->record) return err_badparam;
    return collide_with(box, other, out);
}
