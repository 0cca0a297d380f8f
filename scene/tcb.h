// scene/tcb.h: the weights of tension, continuity and bias, shared by the
// engine's Hermite tracks and its rotation tracks.
//
// A key's incoming and outgoing tangents are each a weighted sum of the
// differences to its previous and next keys; both kinds of track take the same
// four weights, computed here once in the same order of operations.
#pragma once
#include <cmath>

#include "scene/records.h"

// The four weights of key `k`: its incoming tangent is in_prev * (k - prev) +
// in_next * (next - k), its outgoing one out_prev * (k - prev) + out_next *
// (next - k).
struct TcbWeights {
    float in_prev, in_next, out_prev, out_next;
};

// A neighbour's spacing `a` (its interval relative to the mean of both) drawn
// towards 1 by the key's continuity, as tcb_weights takes it.
inline float tcb_spacing(const Key* k, float a) {
    const float c = std::fabs(k->continuity);
    return a + c - c * a;
}

// The weights of `k` with `a_prev` and `a_next` the spacings of its previous and
// next neighbour (through tcb_spacing where the key has both).
inline TcbWeights tcb_weights(const Key* k, float a_prev, float a_next) {
    const float tm = (1.0f - k->tension) * 0.5f;
    const float cm = 1.0f - k->continuity;
    const float cp = 2.0f - cm;
    const float bm = 1.0f - k->bias;
    const float bp = 2.0f - bm;
    return {tm * cm * bp * a_prev, tm * cp * bm * a_prev, tm * cp * bp * a_next,
            tm * cm * bm * a_next};
}
