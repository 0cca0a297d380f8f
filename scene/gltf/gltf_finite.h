// scene/gltf/gltf_finite.h: keeping non-finite numbers of a scene file out of
// the glTF, and the one warning line per object that says what was left out.
//
// glTF holds finite floats only. What the export does with the others: a vertex
// with a non-finite coordinate is left out with the faces that use it, a
// non-finite mapping coordinate or morph offset becomes 0, and a sample of the
// motion that comes out non-finite (from a key with a non-finite value, a pivot
// or a camera's values) is left out of its curve, which readers then
// interpolate across; a value with no finite sample at all falls back to the
// node's rest value.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "scene/scene.h"

namespace gltf_detail {

struct Repairs {
    int64_t vertices = 0;  // left out for a non-finite coordinate
    int64_t faces = 0;     // left out with them
    int64_t mapping = 0;   // mapping coordinates set to 0
    int64_t morph = 0;     // morph-target offsets set to 0
    int64_t keys = 0;      // keys with a non-finite value
    int64_t samples = 0;   // samples of the motion left out
    bool any() const { return vertices || faces || mapping || morph || keys || samples; }
};

bool finite(const Vector& v);

// Keys with a non-finite frame or value in the keyframer's tracks, by the world
// record they animate (a camera's or light's target node counts for it).
std::map<const void*, int64_t> non_finite_keys(const Scene* scene);

// The warning line for one record (`kind` "object", "camera" or "light"), on
// standard error, when anything was left out.
void warn_repairs(const char* kind, const char* name, const Repairs& repairs);

}  // namespace gltf_detail
