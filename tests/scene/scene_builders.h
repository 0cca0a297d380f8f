// tests/scene/scene_builders.h: building tracks and scenes for the engine's
// tests, allocated the way the file readers allocate them.
#pragma once
#include <gtest/gtest.h>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>
#include "scene/scene.h"

namespace scene_test {

// One key of a test track: its frame, value and spline parameters.
struct KeySpec {
    float frame;
    float v0 = 0, v1 = 0, v2 = 0, v3 = 0;
    float tension = 0, continuity = 0, bias = 0, ease_to = 0, ease_from = 0;
};

inline Key* new_key(const KeySpec& s) {
    auto* key = static_cast<Key*>(std::calloc(1, sizeof(Key)));
    key->frame = s.frame;
    key->val[0] = s.v0;
    key->val[1] = s.v1;
    key->val[2] = s.v2;
    key->val[3] = s.v3;
    key->tension = s.tension;
    key->continuity = s.continuity;
    key->bias = s.bias;
    key->ease_to = s.ease_to;
    key->ease_from = s.ease_from;
    return key;
}

// A calloc'd track of the given keys, not set up.
inline Track* new_track(int32_t flags, std::initializer_list<KeySpec> keys) {
    auto* track = static_cast<Track*>(std::calloc(1, sizeof(Track)));
    track->flags = flags;
    for (const KeySpec& s : keys) track_append_key(track, new_key(s));
    return track;
}

// A step track (hide or morph) whose keys hold ints.
struct IntKey {
    float frame;
    int32_t value;
};
inline Track* new_int_track(int32_t flags, std::initializer_list<IntKey> keys) {
    auto* track = static_cast<Track*>(std::calloc(1, sizeof(Track)));
    track->flags = flags;
    for (const IntKey& s : keys) {
        Key* key = new_key({s.frame});
        key_set_int(key, s.value);
        track_append_key(track, key);
    }
    return track;
}

// A rotation key as a file gives it: the key's own rotation relative to the
// previous key.
struct RotationKey {
    float frame;
    float angle, x, y, z;
    float tension = 0, continuity = 0, bias = 0, ease_to = 0, ease_from = 0;
};

// A rotation track with accumulated angles and orientations built as the
// keyframer reader builds them, then set up.
inline Track* new_rotation_track(int32_t flags, std::initializer_list<RotationKey> keys) {
    auto* track = static_cast<Track*>(std::calloc(1, sizeof(Track)));
    track->flags = flags;
    Quaternion orientation;
    quat_identity(&orientation);
    float accumulated = 0;
    for (const RotationKey& s : keys) {
        accumulated += s.angle;
        Key* key = new_key({s.frame, accumulated, s.x, s.y, s.z, s.tension, s.continuity, s.bias,
                            s.ease_to, s.ease_from});
        Quaternion relative;
        quat_from_axis_angle(s.angle, s.x, s.y, s.z, &relative);
        quat_mul(&relative, &orientation, &orientation);
        key->quat = orientation;
        track_append_key(track, key);
    }
    spline_init_rotation(track);
    return track;
}

inline void delete_track(Track* track) { scene_free_track(track); }

struct TrackDeleter {
    void operator()(Track* track) const { delete_track(track); }
};
using TrackPtr = std::unique_ptr<Track, TrackDeleter>;

template <typename Record>
Record* new_record() {
    return static_cast<Record*>(std::calloc(1, sizeof(Record)));
}

// An object with the given vertex positions and faces (pointers and ids set),
// its matrix the identity, scale 1 and rotation the identity.
inline Object* new_object(const char* name, int32_t id, const std::vector<Vector>& positions,
                          const std::vector<std::array<int32_t, 3>>& faces = {}) {
    auto* o = new_record<Object>();
    o->name = name ? scene_strdup(name) : nullptr;
    o->id = id;
    o->parent = -1;
    o->num_vertices = static_cast<int32_t>(positions.size());
    o->num_faces = static_cast<int32_t>(faces.size());
    if (!positions.empty()) {
        o->vertices = static_cast<Vertex*>(std::calloc(positions.size(), sizeof(Vertex)));
        for (size_t i = 0; i < positions.size(); ++i) o->vertices[i].pos = positions[i];
    }
    if (!faces.empty()) {
        o->faces = static_cast<Face*>(std::calloc(faces.size(), sizeof(Face)));
        for (size_t j = 0; j < faces.size(); ++j) {
            Face* f = &o->faces[j];
            f->a = faces[j][0];
            f->b = faces[j][1];
            f->c = faces[j][2];
            f->pa = &o->vertices[f->a];
            f->pb = &o->vertices[f->b];
            f->pc = &o->vertices[f->c];
        }
    }
    o->scale = {1, 1, 1};
    o->rotate = {1, 0, 0, 0};
    mat_identity(&o->matrix);
    return o;
}

inline Camera* new_camera(const char* name, int32_t id, Vector position, Vector target) {
    auto* c = new_record<Camera>();
    c->name = scene_strdup(name);
    c->id = id;
    c->parent1 = c->parent2 = -1;
    c->position = position;
    c->target = target;
    c->fov = 90;
    c->width = 320;
    c->height = 200;
    c->aspect = 0.75f;
    return c;
}

inline Light* new_light(const char* name, int32_t id, int32_t kind, Vector position) {
    auto* l = new_record<Light>();
    l->name = scene_strdup(name);
    l->id = id;
    l->parent1 = l->parent2 = -1;
    l->kind = kind;
    l->position = position;
    return l;
}

// A keyframer node of the given type with an empty block; returns the block.
inline Track** add_node(uint32_t type, int32_t id, int32_t parent_id, void* record) {
    Track** block = scene_alloc_tracks(type);
    EXPECT_EQ(scene_add_track(static_cast<int32_t>(type), id, parent_id, block, record), err_ok);
    return block;
}

// Starts the engine with the given options on a fresh current scene, and frees
// whatever the test put into it.
class EngineTest : public ::testing::Test {
protected:
    void start(int32_t options) {
        scene_init(options);
        ASSERT_EQ(scene_alloc(&scene_), err_ok);
        scene_set_current(scene_);
    }
    void SetUp() override { start(0); }
    void TearDown() override {
        scene_free_motion(scene_);
        scene_free_world(scene_);
        std::free(scene_);
        scene_init(0);
    }
    Scene* scene_ = nullptr;
};

}  // namespace scene_test
