// Reads one stored track of the native format.
#include "scene/io/vrn_track.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "scene/engine.h"
#include "scene/errors.h"
#include "scene/quaternion.h"
#include "scene/tracks.h"

namespace vrn {

namespace {

struct TrackFree {
    void operator()(Track* track) const { scene_free_track(track); }
};
using PendingTrack = std::unique_ptr<Track, TrackFree>;

int read_value(Reader& r, TrackForm form, Key* key) {
    switch (form) {
        case form_scalar:
            return r.f32(&key->val[0]) ? err_ok : err_badfile;
        case form_vector:
            return r.floats(key->val, 3) ? err_ok : err_badfile;
        case form_rotation:
            return r.floats(key->val, 4) ? err_ok : err_badfile;
        case form_plain: {
            int32_t value;
            if (!r.i32(&value)) return err_badfile;
            key_set_int(key, value);
            return err_ok;
        }
    }
    return err_badfile;
}

// Frames are whole numbers in the engine; a stored fraction is cut toward zero
// (truncf, which unlike a conversion to an integer is defined for every float).
int read_key(Reader& r, TrackForm form, Key* key) {
    float frame;
    if (!r.f32(&frame)) return err_badfile;
    key->frame = std::trunc(frame);
    if (int err = read_value(r, form, key)) return err;
    if (form == form_plain) return err_ok;
    return r.f32(&key->tension) && r.f32(&key->bias) && r.f32(&key->continuity) &&
                   r.f32(&key->ease_to) && r.f32(&key->ease_from)
               ? err_ok
               : err_badfile;
}

// The file keeps a rotation key's accumulated angle and axis but not its
// orientation, which the rotation spline interpolates. It is rebuilt as the 3DS
// reader builds it: each key's own rotation (the difference of consecutive
// accumulated angles, about the stored axis) applied after the previous key's
// orientation, starting from the identity.
void rebuild_orientations(Track* track) {
    Quaternion orientation;
    quat_identity(&orientation);
    float accumulated = 0;
    for (Key* key = track->keys; key; key = key->next) {
        Quaternion relative;
        quat_from_axis_angle(key->val[0] - accumulated, key->val[1], key->val[2], key->val[3],
                             &relative);
        quat_mul(&relative, &orientation, &key->quat);
        orientation = key->quat;
        accumulated = key->val[0];
    }
}

// The set-up results (12 for a one-key track) are not errors of the file.
void set_up(TrackForm form, Track* track) {
    switch (form) {
        case form_scalar:
        case form_vector:
            spline_init(track);
            break;
        case form_rotation:
            rebuild_orientations(track);
            spline_init_rotation(track);
            break;
        case form_plain:
            break;
    }
}

}  // namespace

int read_track(Reader& r, TrackForm form, Track** out) {
    *out = nullptr;
    int32_t count;
    if (!r.i32(&count)) return err_badfile;
    if (count == 0) return err_ok;
    int32_t flags;
    // The count is checked against the bytes left before anything is allocated.
    if (count < 0 || !r.i32(&flags) || r.left() / key_bytes(form) < static_cast<size_t>(count))
        return err_badfile;
    PendingTrack track(static_cast<Track*>(std::calloc(1, sizeof(Track))));
    if (!track) return err_nomem;
    track->flags = flags;
    for (int32_t i = 0; i < count; ++i) {
        auto* key = static_cast<Key*>(std::calloc(1, sizeof(Key)));
        if (!key) return err_nomem;
        // Appended first, so that the track frees it whatever happens next.
        int err = read_key(r, form, key);
        track_append_key(track.get(), key);
        if (err) return err;
    }
    set_up(form, track.get());
    *out = track.release();
    return err_ok;
}

}  // namespace vrn
