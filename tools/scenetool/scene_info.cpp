// Counts what a scene holds.
#include "tools/scenetool/scene_info.h"

#include <cinttypes>

#include "tools/scenetool/frames.h"

namespace scenetool {

namespace {

// The caller has already checked that the record is non-null, and the node's type alone decides
// what that record is cast to. Types without a case here add to no counter.
void count_world_node(const WorldNode* node, SceneCounts& c) {
    switch (node->type) {
        case world_object: {
            const auto* o = static_cast<const Object*>(node->record);
            // A dummy leaves before the face and vertex totals, so those sums cover just the
            // objects counted as meshes.
            if (o->flags & object_dummy) {
                ++c.dummies;
                break;
            }
            ++c.meshes;
            c.faces += o->num_faces;
            c.vertices += o->num_vertices;
            break;
        }
        case world_material:
            ++c.materials;
            break;
        case world_camera:
            ++c.cameras;
            break;
        case world_light:
            ++c.lights;
            break;
        case world_ambient:
            ++c.ambients;
            break;
        default:
            break;
    }
}

void count_track_node(const TrackNode* node, SceneCounts& c) {
    ++c.nodes;
    // A node without a track array stops at the first test and still counts as a node. The number
    // of slots depends on the node's type, and a slot may be empty.
    for (int32_t slot = 0; node->tracks && slot < scene_track_slots(node->type); ++slot) {
        const Track* track = node->tracks[slot];
        if (!track) continue;
        ++c.tracks;
        for (const Key* k = track->keys; k; k = k->next) ++c.keys;
    }
}

}  // namespace

SceneCounts count_scene(const Scene* scene) {
    SceneCounts c;
    for (const WorldNode* node = scene->world; node; node = node->next)
        if (node->record) count_world_node(node, c);
    for (const TrackNode* node = scene->keyframer; node; node = node->next)
        count_track_node(node, c);
    return c;
}

void print_info(std::FILE* out, const char* name, const Scene* scene) {
    const SceneCounts c = count_scene(scene);
    struct Line {
        const char* label;
        int64_t value;
    };
    // The longest label, "keyframer nodes:", has 16 characters, so the 17-wide column keeps the
    // values aligned. A longer label would push its own value to the right.
    const Line lines[] = {
        {"meshes:", c.meshes},     {"dummies:", c.dummies},     {"faces:", c.faces},
        {"vertices:", c.vertices}, {"materials:", c.materials}, {"cameras:", c.cameras},
        {"lights:", c.lights},     {"ambient:", c.ambients},    {"keyframer nodes:", c.nodes},
        {"tracks:", c.tracks},     {"keys:", c.keys},
    };
    std::fprintf(out, "%s\n", name);
    for (const Line& line : lines)
        std::fprintf(out, "  %-17s %" PRId64 "\n", line.label, line.value);
    // The frames every command takes (tools/scenetool/frames.h).
    const FrameRange range = frame_range(scene);
    // The strings behind both c_str() calls are temporaries that live until this whole call ends,
    // so the pointers may not be kept beyond it.
    std::fprintf(out, "  %-17s %s to %s%s\n", "frames:", frame_text(float(range.first)).c_str(),
                 frame_text(float(range.last)).c_str(), range.keyframed ? "" : " (no keyframer)");
}

}  // namespace scenetool
