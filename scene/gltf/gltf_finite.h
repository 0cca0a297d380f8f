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
#include <vector>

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

// Takes the keys with a non-finite frame or value (or, on a rotation track, a
// non-finite orientation) out of the scene's tracks for as long as it lives, so
// that the engine's splines run through the finite keys around them; puts them
// back and evaluates the scene again at its frame when it goes.
class SkippedKeys {
public:
    explicit SkippedKeys(Scene* scene);
    ~SkippedKeys();
    SkippedKeys(const SkippedKeys&) = delete;
    SkippedKeys& operator=(const SkippedKeys&) = delete;

    // The keys taken out, by the world record they animate (a camera's or
    // light's target node counts for it).
    const std::map<const void*, int64_t>& counts() const { return counts_; }

private:
    struct Taken {
        Track* track;
        Key* key;
        Key* prev;  // its neighbours when it was taken out
        Key* next;
        bool rotation;
    };
    Scene* scene_;
    std::vector<Taken> taken_;  // in the order taken
    std::map<const void*, int64_t> counts_;
};

// The warning line for one record (`kind` "object", "camera" or "light"), on
// standard error, when anything was left out.
void warn_repairs(const char* kind, const char* name, const Repairs& repairs);

}  // namespace gltf_detail
