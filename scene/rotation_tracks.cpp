// Rotation tracks: control quaternions from tension,
// continuity and bias, and spherical spline or slerp evaluation.
#include <cmath>
#include "scene/engine.h"
#include "scene/engine_state.h"
#include "scene/errors.h"
#include "scene/float_bits.h"
#include "scene/key_search.h"
#include "scene/quaternion.h"
#include "scene/tcb.h"
#include "scene/tracks.h"

namespace {

// Keys whose accumulated angles differ by more than this turn more than once
// between them; it lies about a millionth below 2 pi so that an exact full turn
// stored in floats still counts as one.
constexpr double full_turn = 6.283184307180001;
// Full turns per radian (1 / 2 pi), for the extra turns between two keys.
constexpr double turns_per_radian = 0.15915494309188485;

// Quaternions alone cannot tell how many turns lie between two keys more than a
// turn apart; their tangent then comes from the later key's own axis.
bool more_than_a_turn(const Key* earlier, const Key* later) {
    return std::fabs(later->val[0] - earlier->val[0]) > full_turn;
}

Quaternion axis_log(const Key* key) {
    Quaternion axis = {0.0f, key->val[1], key->val[2], key->val[3]}, g;
    return *quat_log(&axis, &g);
}

// A neighbour's orientation, replaced by its inverse when it lies on the other
// hemisphere from the key's.
Quaternion facing(const Quaternion& neighbour, const Quaternion& key) {
    Quaternion r = neighbour;
    if (quat_dot(&r, &key) < 0) quat_unit_inverse(&r, &r);
    return r;
}

// Tangent from the previous key P into K.
Quaternion incoming(const Key* p, const Key* k) {
    if (more_than_a_turn(p, k)) return axis_log(k);
    Quaternion r = facing(p->quat, k->quat), g;
    return *quat_lndif(&r, &k->quat, &g);
}

// Tangent from K out to the next key N.
Quaternion outgoing(const Key* k, const Key* n) {
    if (more_than_a_turn(k, n)) return axis_log(n);
    Quaternion r = facing(n->quat, k->quat), g;
    return *quat_lndif(&k->quat, &r, &g);
}

// The tangents between neighbouring keys a and b: into b (b's incoming) and out
// of a (a's outgoing). Unless the keys lie on opposite hemispheres they are the
// same computation on the same numbers, done once.
struct PairTangents {
    Quaternion into_b, out_of_a;
};

PairTangents tangents(const Key* a, const Key* b) {
    if (more_than_a_turn(a, b)) {
        Quaternion t = axis_log(b);
        return {t, t};
    }
    if (quat_dot(&a->quat, &b->quat) >= 0) {
        Quaternion g;
        quat_lndif(&a->quat, &b->quat, &g);
        return {g, g};
    }
    return {incoming(a, b), outgoing(a, b)};
}

// num / den, or 1 (even spacing) when den is zero.
float spacing(float num, float den) { return is_zero(den) ? 1.0f : num / den; }

// The control quaternions of K between P and N (either may be null), from the
// tangents into K from P (g1) and out of K to N (g2).
void key_rule(const Key* p, Key* k, const Key* n, Quaternion g1, Quaternion g2) {
    if (!p) g1 = g2;
    if (!n) g2 = g1;
    float f_p = 1.0f, f_n = 1.0f;
    if (p && n) {
        float half = (n->frame - p->frame) * 0.5f;
        f_p = spacing(k->frame - p->frame, half);
        f_n = spacing(n->frame - k->frame, half);
        f_p = tcb_spacing(k, f_p);
        f_n = tcb_spacing(k, f_n);
    }
    const TcbWeights w = tcb_weights(k, f_p, f_n);
    float kin = 1.0f - w.in_prev;
    float kout = -w.in_next;
    float kin2 = w.out_prev;
    float kout2 = w.out_next - 1.0f;
    Quaternion a = {0.5f * (kin2 * g1.w + kout2 * g2.w), 0.5f * (kin2 * g1.x + kout2 * g2.x),
                    0.5f * (kin2 * g1.y + kout2 * g2.y), 0.5f * (kin2 * g1.z + kout2 * g2.z)};
    Quaternion b = {0.5f * (kin * g1.w + kout * g2.w), 0.5f * (kin * g1.x + kout * g2.x),
                    0.5f * (kin * g1.y + kout * g2.y), 0.5f * (kin * g1.z + kout * g2.z)};
    quat_exp(&a, &a);
    quat_exp(&b, &b);
    quat_mul(&k->quat, &a, &k->ctrl_a);
    quat_mul(&k->quat, &b, &k->ctrl_b);
}

// Extra full turns between two keys: the whole turns in the difference of their
// accumulated angles, rounded toward zero.
float spin_between(const Key* k, const Key* n) {
    double d = n->val[0] - k->val[0];
    return static_cast<float>(d > 0 ? std::floor(d * turns_per_radian)
                                    : std::ceil(d * turns_per_radian));
}

int slerp_eval(Track* track, float f, Quaternion* out) {
    KeyPair s = key_search(track, f);
    if (!s.n || f < s.k->frame) {
        *out = s.k->quat;
        return err_ok;
    }
    quat_slerp(&s.k->quat, &s.n->quat, 0.0f, key_interval(s.k, s.n, f), out);
    return err_ok;
}

}  // namespace

int spline_init_rotation(Track* track) {
    if (!track || !track->keys) return err_nullptr;
    Key* first = track->keys;
    if (!first->next) return err_spline;
    PairTangents before = tangents(first, first->next);
    key_rule(nullptr, first, first->next, {}, before.out_of_a);
    for (Key* k = first->next; k; k = k->next) {
        if (!k->next) {
            key_rule(k->prev, k, nullptr, before.into_b, {});
            break;
        }
        PairTangents after = tangents(k, k->next);
        key_rule(k->prev, k, k->next, before.into_b, after.out_of_a);
        before = after;
    }
    return err_ok;
}

int track_eval_rotation(Track* track, float frame, Quaternion* out) {
    if (frame < 0) return err_badframe;
    if (!track || !track->keys) return err_nullptr;
    const Key* first = track->keys;
    if (!wrap_frame(track, &frame)) {
        *out = first->quat;
        return err_ok;
    }
    if (option_set(opt_slerp)) return slerp_eval(track, frame, out);
    if (first->next && frame >= first->frame) return spline_eval_rotation(track, frame, out);
    *out = first->quat;
    return err_ok;
}

int spline_eval_rotation(Track* track, float frame, Quaternion* out) {
    if (frame < 0) return err_badframe;
    if (!track || !track->keys) return err_nullptr;
    KeyPair s = key_search(track, frame);
    if (!s.n || frame < s.k->frame) {
        *out = s.k->quat;
        return err_ok;
    }
    float t = key_interval(s.k, s.n, frame);
    float spin = spin_between(s.k, s.n);
    Quaternion p, q;
    quat_slerp_spin(&s.k->quat, &s.n->quat, spin, t, &p);
    quat_slerp_spin(&s.k->ctrl_b, &s.n->ctrl_a, spin, t, &q);
    quat_slerp_spin(&p, &q, 0.0f, 2.0f * t * (1.0f - t), out);
    return err_ok;
}
