// The search, interval and wrap shared by the evaluators.
#include "scene/key_search.h"
#include <cmath>
#include "scene/float_bits.h"
#include "scene/tracks.h"

KeyPair key_search(Track* track, float f) {
    Key* key = track->last && f >= track->last->frame ? track->last : track->keys;
    while (key->next && f > key->next->frame) key = key->next;
    track->last = key;
    return {key, key->next};
}

float key_interval(const Key* k, const Key* n, float f) {
    // Two keys on the same frame leave no interval; f then lies on both, and the
    // later key's value is the one that holds from that frame on.
    float span = n->frame - k->frame;
    float t = is_zero(span) ? 1.0f : (f - k->frame) / span;
    return spline_ease(t, k->ease_from, n->ease_to);
}

bool wrap_frame(const Track* track, float* f) {
    if (track->flags == track_none) return true;
    if (is_zero(track->frames)) return false;
    *f = std::fmod(*f, track->frames);
    return true;
}
