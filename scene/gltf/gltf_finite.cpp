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
    // The position slot is tested before the node type, so a track there has three numbers on
    // every kind of node, including the types that fall to the default below.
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
    // The count bounds the constructor's walk over a node's track array, so it must not exceed the
    // slots that array really has.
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
    // A zero count adds nothing, and the separator goes in only once some text is there. Two
    // mapping coordinates and one key give "2 non-finite mapping coordinates set to 0; 1 key with
    // a non-finite value skipped".
    if (!n) return;
    if (!text.empty()) text += "; ";
    text += std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

bool finite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

namespace {

bool bad_key(const Key* k, int width, bool rotation) {
    bool bad = !std::isfinite(k->frame);
    // Only the numbers the track uses are tested, so a stray value in an unused entry does not
    // cost the key.
    for (int i = 0; i < width; ++i) bad = bad || !std::isfinite(k->val[i]);
    if (rotation)
        bad = bad || !std::isfinite(k->quat.w) || !std::isfinite(k->quat.x) ||
              !std::isfinite(k->quat.y) || !std::isfinite(k->quat.z);
    return bad;
}

// The track's derived fields and tangents after its keys changed.
void settle(Track* track, bool rotation) {
    // Everything is derived by walking the next links from the head, so the links must be right
    // before this is called. A track left without keys gets a null last key and 0 frames.
    int32_t n = 0;
    Key* last = nullptr;
    for (Key* k = track->keys; k; k = k->next, ++n) last = k;
    track->num_keys = n;
    track->last = last;
    track->frames = last ? last->frame : 0;
    // Tangents are rebuilt only when there are two keys or more to run a curve between.
    if (n >= 2) {
        if (rotation)
            spline_init_rotation(track);
        else
            spline_init(track);
    }
}

}  // namespace

SkippedKeys::SkippedKeys(Scene* scene) : scene_(scene) {
    for (const TrackNode* n = scene->keyframer; n; n = n->next) {
        // The record is what the counts are filed under, so a node without one keeps its tracks
        // untouched.
        if (!n->tracks || !n->record) continue;
        for (int slot = 0; slot < slots(n->type); ++slot) {
            Track* track = n->tracks[slot];
            const int width = value_width(n->type, slot);
            if (!track || width == 0) continue;
            const bool rotation = n->type == node_object && slot == slot_object_rotation;
            // The size before the walk tells afterwards whether this track lost a key; a track
            // that lost none is not settled and keeps its derived fields.
            const size_t before = taken_.size();
            for (Key* k = track->keys; k;) {
                Key* next = k->next;
                if (bad_key(k, width, rotation)) {
                    // The neighbours stored are those of this moment, not of the file. With keys
                    // A, X, Y, B and both X and Y bad, X is stored between A and Y, and then Y
                    // between A and B, because X is already unlinked.
                    taken_.push_back({track, k, k->prev, k->next, rotation});
                    if (k->prev) k->prev->next = k->next;
                    if (k->next) k->next->prev = k->prev;
                    if (track->keys == k) track->keys = k->next;
                    ++counts_[n->record];
                }
                k = next;
            }
            if (taken_.size() != before) settle(track, rotation);
        }
    }
}

SkippedKeys::~SkippedKeys() {
    // When nothing was taken out the tracks never changed, so the scene is not evaluated again.
    if (taken_.empty()) return;
    // Back in reverse order, each between the neighbours it had.
    for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) {
        // Undoing the last removal first makes the stored neighbours valid again. In A, X, Y, B,
        // first Y returns between A and B, then X between A and Y. In the order taken, X would
        // link to a Y that is not yet back in the list.
        Key* k = it->key;
        k->prev = it->prev;
        k->next = it->next;
        if (k->prev)
            k->prev->next = k;
        else
            it->track->keys = k;
        if (k->next) k->next->prev = k;
    }
    // Settling waits until all links are restored. A track that lost several keys is settled once
    // for each, with the same result.
    for (const Taken& t : taken_) settle(t.track, t.rotation);
    if (scene_->keyframer && scene_->world) scene_update();
}

void warn_repairs(const char* kind, const char* name, const Repairs& r) {
    if (!r.any()) return;
    std::string text;
    // Faces lost with vertices share the vertices' clause; the separate clause for faces serves
    // only a count without vertices.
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
