// scene/key_search.h: what every track evaluator shares: the cursor search for
// the keys around a frame, the interval fraction and the repeat wrap.
#pragma once
#include "scene/records.h"

// The keys around frame f: K, the last key whose successor lies at or beyond f
// (or the last key), and N its successor (null past the last key). A key exactly
// at f is found as the N of its predecessor when the search starts before it.
struct KeyPair {
    Key* k;
    Key* n;
};

// Resumes at the cursor (Track::last) unless f lies before it, then leaves the
// cursor at K. The track must have keys.
KeyPair key_search(Track* track, float f);

// The fraction of the way from K to N at frame f, eased with K's ease-from and
// N's ease-to.
float key_interval(const Key* k, const Key* n, float f);

// A repeating or looping track's frame f brought into its length; false when the
// track repeats with a length of 0, where it only ever has its first key's value.
bool wrap_frame(const Track* track, float* f);
