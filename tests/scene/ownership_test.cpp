// Ownership: a scene with every kind of record, map, track and key is freed
// completely by the engine (the sanitizer build's leak check proves it).
#include <gtest/gtest.h>
#include "scene/scene.h"
#include "tests/scene/scene_builders.h"

namespace {

using namespace scene_test;

// The fixture supplies scene_, the scene both the records and the tracks are attached to. The
// release is tested by handing over heap memory and never freeing it here, so a std::free added to
// the first test for a record or track would free it twice.
class Ownership : public EngineTest {};

// Builds a new track on each call. Ownership passes to the node it is set on, so one track shared
// between two slots would be released twice.
Track* keyed_track() { return new_track(track_repeat, {{0, 1}, {10, 2}, {20, 3}}); }

TEST_F(Ownership, EveryRecordKindIsReleased) {
    Camera* camera = new_camera("Camera01", 0, {0, 0, -10}, {0, 0, 0});
    Light* omni = new_light("Omni01", 1, light_omni, {1, 2, 3});
    Light* spot = new_light("Spot01", 2, light_spot, {4, 5, 6});
    Object* mesh = new_object("Box01", 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    Object* dummy = new_object("$$$DUMMY", 1027, {});
    dummy->flags = object_dummy;
    auto* material = new_record<Material>();
    // Names are heap copies because the release ends in free, which a string literal would not
    // survive.
    material->name = scene_strdup("Paint");
    material->id = 4;
    material->texture.filename = scene_strdup("TRUCK.GIF");
    material->bump.filename = scene_strdup("BUMP.GIF");
    material->reflection.filename = scene_strdup("SKY.GIF");
    auto* bare = new_record<Material>();  // no maps: nothing to free for them
    bare->name = scene_strdup("Bare");
    bare->id = 5;
    auto* ambient = new_record<Ambient>();
    ambient->name = scene_strdup("$AMBIENT$");
    ambient->id = 1030;
    // The records travel as void pointers, so the compiler cannot catch a type tag paired with the
    // wrong struct.
    for (auto [type, record] :
         std::initializer_list<std::pair<uint32_t, void*>>{{world_camera, camera},
                                                           {world_light, omni},
                                                           {world_light, spot},
                                                           {world_object, mesh},
                                                           {world_object, dummy},
                                                           {world_material, material},
                                                           {world_material, bare},
                                                           {world_ambient, ambient}})
        ASSERT_EQ(scene_add_world(static_cast<int32_t>(type), record), err_ok);

    // camera and spot each hang on two nodes, the source and its target, but were added to the
    // world once. They must be freed through the world list, not once per node.
    add_node(node_camera, 0, -1, camera);
    add_node(node_camera_target, 1, -1, camera);
    add_node(node_light, 2, -1, omni);
    add_node(node_spotlight, 3, -1, spot);
    add_node(node_light_target, 4, -1, spot);
    add_node(node_object, 5, -1, mesh);
    add_node(node_object, 6, 5, dummy);
    add_node(node_ambient, 7, -1, ambient);
    // With the rotation, morph and hide tracks set below, node 5 has all five object slots filled.
    // Node 3 fills three of five and node 6 two of five, so the release meets null slots as well.
    const struct {
        int32_t kind, id;
    } tracks[] = {{kind_position, 0}, {kind_fov, 0},      {kind_roll, 0},     {kind_position, 1},
                  {kind_position, 2}, {kind_color, 2},    {kind_position, 3}, {kind_color, 3},
                  {kind_roll, 3},     {kind_position, 4}, {kind_position, 5}, {kind_scale, 5},
                  {kind_position, 6}, {kind_color, 7}};
    for (auto t : tracks) ASSERT_EQ(scene_set_track(t.kind, t.id, keyed_track()), err_ok);
    scene_set_track(kind_rotation, 5, new_rotation_track(0, {{0, 0, 0, 0, 1}, {10, 1, 0, 0, 1}}));
    scene_set_track(kind_morph, 5, new_int_track(0, {{0, 3}, {10, 1027}}));
    scene_set_track(kind_hide, 5, new_int_track(0, {{5, 1}, {15, 0}}));
    scene_set_track(kind_hide, 6, new_track(0, {}));  // a track without keys

    // Frame 12 lies inside this range, between the keys at 10 and 20 of the keyed tracks, so the
    // scene is released after real evaluation and not just after loading.
    scene_->frame_start = 0;
    scene_->frame_end = 30;
    scene_init(opt_hierarchy | opt_morph | opt_transform | opt_normals);
    scene_set_current(scene_);
    scene_set_camera(camera);
    ASSERT_EQ(scene_set_frame(12), err_ok);
    ASSERT_EQ(scene_update(), err_ok);

    EXPECT_EQ(scene_free(scene_), err_ok);
    // Reading scene_ here is valid because scene_free empties the scene but leaves the struct
    // itself in place.
    EXPECT_EQ(scene_->world, nullptr);
    EXPECT_EQ(scene_->keyframer, nullptr);
}

TEST_F(Ownership, AllocationUtilitiesFollowTheRules) {
    char* copy = scene_strdup("name");
    EXPECT_STREQ(copy, "name");
    std::free(copy);
    struct Case {
        uint32_t type;
        int32_t slots;
    };
    for (Case c : {Case{node_camera, 3},
                   {node_camera_target, 1},
                   {node_light, 2},
                   {node_spotlight, 5},
                   {node_light_target, 1},
                   {node_object, 5},
                   {node_ambient, 1},
                   {128, 0}}) {
        EXPECT_EQ(scene_track_slots(c.type), c.slots) << c.type;
        Track** block = scene_alloc_tracks(c.type);
        // Type 128 has no slots, yet the block must still be non-null, which a plain calloc of
        // zero bytes does not guarantee.
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < c.slots; ++i) EXPECT_EQ(block[i], nullptr);
        std::free(block);
    }
    // Appending counts the keys and takes the last frame, also after the cursor
    // has moved.
    TrackPtr track(new_track(0, {{0, 1}, {4, 2}}));
    float value;
    // Only the cursor movement matters here; the value is ignored. Appending must still find the
    // end of the list: keys 0 and 4 become 0, 4 and 9, the count goes from 2 to 3 and frames from
    // 4 to 9.
    track_eval_scalar(track.get(), 1, &value);
    track_append_key(track.get(), new_key({9, 3}));
    EXPECT_EQ(track->num_keys, 3);
    EXPECT_EQ(track->frames, 9);
    EXPECT_EQ(track->keys->next->next->frame, 9);
    EXPECT_EQ(track->keys->next->next->prev, track->keys->next);
    Key key = {};
    // 1027 needs more than eight bits, so a key that kept only the low byte would return 3.
    key_set_int(&key, 1027);
    EXPECT_EQ(key_get_int(&key), 1027);
}

}  // namespace
