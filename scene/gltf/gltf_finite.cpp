// Finds the non-finite numbers of a scene file and says what the export left out.
#include "scene/gltf/gltf_finite.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "scene/gltf/gltf_names.h"

namespace gltf_detail {

namespace {

// How many numbers of a key's value the track kind uses; 0 for morph and hide
// tracks, whose values are integers stored bit for bit.
int value_width(uint32_t node_type, int slot) {
    if (slot == slot_position) return 3;
    switch (node_type) {
        case node_object:
            return slot == slot_object_scale ? 3 : slot == slot_object_rotation ? 4 : 0;
        case node_camera:
            return 1;  // fov, roll
        case node_light:
        case node_spotlight:
            return slot == slot_light_color ? 3 : 1;  // colour; roll
        case node_ambient:
            return 3;
        default:
            return 0;
    }
}

// The number of track slots a node type has.
int slots(uint32_t node_type) {
    switch (node_type) {
        case node_object:
            return 5;
        case node_camera:
        case node_spotlight:
            return 3;
        case node_light:
            return 2;
        default:
            return 1;
    }
}

void append(std::string& text, int64_t n, const char* one, const char* many) {
    if (!n) return;
    if (!text.empty()) text += "; ";
    text += std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

bool finite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::map<const void*, int64_t> non_finite_keys(const Scene* scene) {
    std::map<const void*, int64_t> out;
    for (const TrackNode* n = scene->keyframer; n; n = n->next) {
        if (!n->tracks || !n->record) continue;
        for (int slot = 0; slot < slots(n->type); ++slot) {
            const Track* track = n->tracks[slot];
            if (!track) continue;
            const int width = value_width(n->type, slot);
            const Key* first = track->keys;
            for (const Key* k = first; k; k = k->next) {
                bool bad = !std::isfinite(k->frame);
                for (int i = 0; i < width; ++i) bad = bad || !std::isfinite(k->val[i]);
                if (bad) ++out[n->record];
                if (k->next == first) break;
            }
        }
    }
    return out;
}

void warn_repairs(const char* kind, const char* name, const Repairs& r) {
    if (!r.any()) return;
    std::string text;
    if (r.vertices)
        text = "left out " + std::to_string(r.vertices) +
               (r.vertices == 1 ? " vertex" : " vertices") +
               " with a non-finite coordinate and the " + std::to_string(r.faces) +
               (r.faces == 1 ? " face" : " faces") + " using them";
    else
        append(text, r.faces, "face left out", "faces left out");
    append(text, r.mapping, "non-finite mapping coordinate set to 0",
           "non-finite mapping coordinates set to 0");
    append(text, r.morph, "non-finite morph offset set to 0", "non-finite morph offsets set to 0");
    append(text, r.keys, "key with a non-finite value skipped",
           "keys with non-finite values skipped");
    append(text, r.samples, "non-finite sample of the motion left out",
           "non-finite samples of the motion left out");
    std::fprintf(stderr, "glTF export: %s %s: %s\n", kind, utf8_name(name ? name : "").c_str(),
                 text.c_str());
}

}  // namespace gltf_detail
