// Hermite tracks with tension, continuity and bias (position,
// scale, colour, fov, roll) and the step tracks (hide, morph).
#include <cmath>
#include "scene/errors.h"
#include "scene/float_bits.h"
#include "scene/key_search.h"
#include "scene/tcb.h"
#include "scene/tracks.h"

namespace {

constexpr int components = 4;

// num / den, or `even` (the value for evenly spaced keys) when den is zero:
// keys sharing a frame would otherwise give infinite or NaN tangents that
// poison the neighbouring intervals.
float spacing(float num, float den, float even) { return is_zero(den) ? even : num / den; }

// Tangents of K from its neighbours P and N, with aP and aN the spacing of the
// neighbours relative to the mean interval.
void tcb_tangents(Key* k, const Key* p, const Key* n, float a_p, float a_n) {
    const TcbWeights w = tcb_weights(k, tcb_spacing(k, a_p), tcb_spacing(k, a_n));
    for (int i = 0; i < components; ++i) {
        float dm = k->val[i] - p->val[i];
        float dp = n->val[i] - k->val[i];
        k->ds[i] = w.in_prev * dm + w.in_next * dp;
        k->dd[i] = w.out_prev * dm + w.out_next * dp;
    }
}

void interior_rule(Key* k) {
    const Key* p = k->prev;
    const Key* n = k->next;
    float half = (n->frame - p->frame) * 0.5f;
    tcb_tangents(k, p, n, spacing(k->frame - p->frame, half, 1.0f),
                 spacing(n->frame - k->frame, half, 1.0f));
}

// A looping track continues from its last key into its second: the first and
// last keys take the far side's neighbour across the wrap, shifted by the length.
void loop_rules(Track* track, Key* first, Key* last) {
    float len = track->frames;
    const Key* p = last->prev;
    const Key* n = first->next;
    float half = (n->frame - p->frame + len) * 0.5f;
    tcb_tangents(first, p, n, spacing(first->frame - p->frame + len, half, 1.0f),
                 spacing(n->frame - first->frame, half, 1.0f));
    tcb_tangents(last, p, n, spacing(last->frame - p->frame, half, 1.0f),
                 spacing(n->frame - last->frame + len, half, 1.0f));
}

// The end tangent of an open track from the end key E, its neighbour B and the
// key A beyond: the slope of the parabola through the three, damped by tension.
// Differences are taken from the earlier key to the later one: dir is 1 at the
// start of the track and -1 at its end (negation is exact).
void open_tangent(float* out, const Key* e, const Key* b, const Key* a, float dir) {
    float r = 0.25f - spacing(b->frame - e->frame, (a->frame - e->frame) * 2.0f, 0.25f);
    for (int i = 0; i < components; ++i) {
        float d_a = dir * (a->val[i] - e->val[i]);
        float d_b = dir * (b->val[i] - e->val[i]);
        out[i] = (1.0f - e->tension) * (r * d_a + (d_b - d_a * 0.5f) * 3.0f * 0.5f + d_a * 0.5f);
    }
}

void two_key_rule(Key* k0, Key* k1) {
    for (int i = 0; i < components; ++i) {
        float d = k1->val[i] - k0->val[i];
        k0->ds[i] = 0.0f;
        k0->dd[i] = d * (1.0f - k0->tension);
        k1->dd[i] = 0.0f;
        k1->ds[i] = d * (1.0f - k1->tension);
    }
}

void copy_value(const Key* key, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = key->val[i];
}

// The Hermite spline through the keys around f, `count` components.
int spline_eval(Track* track, float f, float* out, int count) {
    if (f < 0) return err_badframe;
    if (!track || !track->keys) return err_nullptr;
    KeyPair s = key_search(track, f);
    if (!s.n || f < s.k->frame) {
        copy_value(s.k, out, count);
        return err_ok;
    }
    float t = key_interval(s.k, s.n, f);
    float t2 = t * t;
    float t3 = t2 * t;
    float h1 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    float h2 = -2.0f * t3 + 3.0f * t2;
    float h3 = t3 - 2.0f * t2 + t;
    float h4 = t3 - t2;
    for (int i = 0; i < count; ++i)
        out[i] = h1 * s.k->val[i] + h2 * s.n->val[i] + h3 * s.k->dd[i] + h4 * s.n->ds[i];
    return err_ok;
}

// The spline of a track that repeats with the repeat and loop flags; before
// its first key and on a single key it holds the first key's value.
int repeating_eval(Track* track, float f, float* out, int count) {
    if (f < 0) return err_badframe;
    if (!track || !track->keys) return err_nullptr;
    const Key* first = track->keys;
    if (wrap_frame(track, &f) && first->next && f >= first->frame)
        return spline_eval(track, f, out, count);
    copy_value(first, out, count);
    return err_ok;
}

}  // namespace

float spline_ease(float t, float a, float b) {
    float s = a + b;
    if (is_zero(s)) return t;
    if (s > 1.0f) {
        a = a / s;
        b = b / s;
    }
    float k = 1.0f / (2.0f - a - b);
    if (t < a) return (k / a) * t * t;
    if (t < 1.0f - b) return k * (2.0f * t - a);
    // Without ease-to the last branch is reached only at t = 1, where the curve
    // ends at 1; k / b would be infinite and turn the result into NaN.
    if (is_zero(b)) return 1.0f;
    float u = 1.0f - t;
    return 1.0f - (k / b) * u * u;
}

int spline_init(Track* track) {
    if (!track || !track->keys) return err_nullptr;
    Key* first = track->keys;
    if (!first->next) return err_spline;
    if (!first->next->next) {
        two_key_rule(first, first->next);
        return err_ok;
    }
    Key* last = first;
    for (Key* k = first->next; k->next; k = k->next) {
        interior_rule(k);
        last = k->next;
    }
    if (track->flags & track_loop) {
        loop_rules(track, first, last);
    } else {
        open_tangent(first->dd, first, first->next, first->next->next, 1.0f);
        open_tangent(last->ds, last, last->prev, last->prev->prev, -1.0f);
    }
    return err_ok;
}

int track_eval_scalar(Track* track, float frame, float* out) {
    return repeating_eval(track, frame, out, 1);
}

int track_eval_vector(Track* track, float frame, Vector* out) {
    float v[3];
    int err = repeating_eval(track, frame, v, 3);
    if (err == err_ok) *out = {v[0], v[1], v[2]};
    return err;
}

// Colour tracks do not repeat: past their last key they hold its colour.
int track_eval_color(Track* track, float frame, Color* out) {
    float v[3];
    int err = spline_eval(track, frame, v, 3);
    if (err == err_ok) *out = {v[0], v[1], v[2]};
    return err;
}

int track_eval_hide(Track* track, float frame, int32_t* out) {
    if (frame < 0) return err_badframe;
    if (!track || !track->keys) {
        *out = 0;
        return err_nullptr;
    }
    if (!wrap_frame(track, &frame)) {
        *out = key_get_int(track->keys);
        return err_ok;
    }
    if (frame < track->keys->frame) {
        *out = 0;
        return err_ok;
    }
    *out = key_get_int(key_search(track, frame).k);
    return err_ok;
}

// Morph tracks do not repeat.
int track_eval_morph(Track* track, float frame, Morph* out) {
    if (frame < 0) return err_badframe;
    if (!track || !track->keys) return err_nullptr;
    KeyPair s = key_search(track, frame);
    if (s.n && frame >= s.k->frame) {
        *out = {key_get_int(s.k), key_get_int(s.n), key_interval(s.k, s.n, frame)};
    } else {
        const Key* from = s.k->prev ? s.k->prev : s.k;
        *out = {key_get_int(from), key_get_int(s.k), 1.0f};
    }
    return err_ok;
}
