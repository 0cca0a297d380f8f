// The engine interface: state, frames, lookup, list building, collision, freeing.
#include <gtest/gtest.h>
#include <cmath>
#include "scene/scene.h"
#include "tests/scene/scene_builders.h"

namespace {

using namespace scene_test;

class Interface : public EngineTest {};

TEST_F(Interface, StateSurvivesAsDocumented) {
    Camera camera = {};
    scene_set_camera(&camera);
    // A null scene is refused and the current one stays in place, as the next lines check.
    EXPECT_EQ(scene_set_current(nullptr), err_nullptr);
    Scene* current = nullptr;
    scene_get_current(&current);
    EXPECT_EQ(current, scene_);

    // scene_init stores the options as given and clears both the current scene and the camera. The
    // scene itself is not freed, so scene_ can be made current again below.
    scene_init(13);
    EXPECT_EQ(scene_get_options(), 13);
    scene_get_current(&current);
    EXPECT_EQ(current, nullptr);
    // Starts out non-null, so the null found afterwards must have been written by
    // scene_get_camera.
    Camera* active = &camera;
    scene_get_camera(&active);
    EXPECT_EQ(active, nullptr);

    // scene_done drops the scene and options, not the camera.
    scene_set_current(scene_);
    scene_set_camera(&camera);
    // The record exists before scene_done, so the failing lookup below is due to the missing
    // current scene and not to an unknown name.
    scene_add_world(world_camera, new_camera("Camera01", 0, {0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(scene_done(), err_ok);
    EXPECT_EQ(scene_get_options(), 0);
    scene_get_camera(&active);
    EXPECT_EQ(active, &camera);
    WorldNode* node = nullptr;
    EXPECT_EQ(scene_find_by_name("Camera01", &node), err_notloaded);
    EXPECT_EQ(scene_find_first(~0, &node), err_notloaded);
    EXPECT_EQ(scene_add_world(world_camera, nullptr), err_notloaded);
    EXPECT_EQ(scene_add_track(node_camera, 0, -1, nullptr, nullptr), err_notloaded);
    EXPECT_EQ(scene_update(), err_notloaded);
    // Makes the scene current again before the fixture's teardown runs.
    scene_set_current(scene_);
}

TEST_F(Interface, Frames) {
    float start = -1, end = -1, frame = -1;
    EXPECT_EQ(scene_get_frames(&start, &end), err_notloaded);  // no keyframer nodes
    EXPECT_EQ(scene_set_frame(0), err_notloaded);
    // One node of any sort is enough to get past err_notloaded; this one has neither record nor
    // tracks.
    add_node(node_ambient, 0, -1, nullptr);
    // An equal start and end is an empty range, reported as err_noframes even for the frame that
    // equals both.
    scene_->frame_start = scene_->frame_end = 5;
    EXPECT_EQ(scene_get_frames(&start, &end), err_noframes);
    EXPECT_EQ(scene_set_frame(5), err_noframes);
    EXPECT_EQ(scene_get_frame(&frame), err_noframes);

    scene_->frame_start = 10;
    scene_->frame_end = 20;
    EXPECT_EQ(scene_get_frames(&start, &end), err_ok);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 20);
    EXPECT_EQ(scene_set_frame(10), err_ok);  // the start frame is in the range
    EXPECT_EQ(scene_set_frame(19.5f), err_ok);
    // The range includes its start and excludes its end: 10 and 19.5 pass, 20 does not. NaN
    // compares false with everything, so a check that merely refused values below the start or at
    // the end would let it through.
    for (float bad : {20.0f, 9.99f, -1.0f, std::nanf("")})
        EXPECT_EQ(scene_set_frame(bad), err_badframe) << bad;
    EXPECT_EQ(scene_get_frame(&frame), err_ok);
    EXPECT_EQ(frame, 19.5f);  // refused frames leave it alone
    EXPECT_EQ(start, 10);
}

TEST_F(Interface, Lookup) {
    // A non-null value that must not be dereferenced; the successful lookups below overwrite it,
    // with null when nothing matches.
    WorldNode* found = reinterpret_cast<WorldNode*>(1);
    EXPECT_EQ(scene_find_by_name("Box01", &found), err_notloaded);  // empty world list
    EXPECT_EQ(scene_find_by_id(0, &found), err_notloaded);

    Object* box = new_object("Box01", 1, {});
    Object* unnamed = new_object(nullptr, 2, {});  // never matched by name
    scene_add_world(world_object, box);
    scene_add_world(world_object, unnamed);
    // Shares its name with the object but comes later in the list. Lookup by name therefore
    // returns the object, and lookup by id 3 reaches the material.
    scene_add_world(world_material, [] {
        auto* m = new_record<Material>();
        m->name = scene_strdup("Box01");
        m->id = 3;
        return m;
    }());
    Light* omni = new_light("Omni01", 4, light_omni, {0, 0, 0});
    scene_add_world(world_light, omni);
    scene_add_world(64, nullptr);  // an unknown type without a record

    ASSERT_EQ(scene_find_by_name("Box01", &found), err_ok);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->type, world_object);  // the first in list order
    EXPECT_EQ(scene_find_by_name("box01", &found), err_ok);
    EXPECT_EQ(found, nullptr);  // case counts
    // A mere prefix of a name is no match. As with the wrong case above, finding nothing is err_ok
    // with a null result, so callers must test the pointer as well as the code.
    EXPECT_EQ(scene_find_by_name("Box0", &found), err_ok);
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ(scene_find_by_id(3, &found), err_ok);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->type, world_material);
    EXPECT_EQ(scene_find_by_id(99, &found), err_ok);
    EXPECT_EQ(found, nullptr);

    // Walking the objects and lights.
    std::vector<void*> records;
    // Types are bits and can be combined in one mask. The walk follows list order, skips the
    // material and the unknown type 64, and ends when found becomes null.
    scene_find_first(world_object | world_light, &found);
    for (; found; scene_find_next(world_object | world_light, &found))
        records.push_back(found->record);
    EXPECT_EQ(records, (std::vector<void*>{box, unnamed, omni}));
    EXPECT_EQ(scene_find_first(world_camera, &found), err_ok);
    EXPECT_EQ(found, nullptr);
    found = nullptr;
    // Stepping on from null is allowed and stays at null, so a finished walk can be continued
    // without harm.
    EXPECT_EQ(scene_find_next(world_object, &found), err_ok);
    EXPECT_EQ(found, nullptr);
}

TEST_F(Interface, TracksLinkToParentsAndSlots) {
    Object* box = new_object("Box", 0, {});
    scene_add_world(world_object, box);
    add_node(node_object, 10, -1, box);
    add_node(node_object, 11, 10, box);
    add_node(node_object, 12, 10, box);
    add_node(node_object, 13, 77, box);  // unknown parent: a root
    add_node(node_object, 14, 14, box);  // names itself: a root
    // next runs in the order of the add_node calls, whatever the parents are: nodes 10, 11, 12,
    // 13, 14. The tree is held separately in parent, child and brother.
    TrackNode* root = scene_->keyframer;
    TrackNode* first = root->next;
    TrackNode* second = first->next;
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->child, second);  // the latest child goes to the front
    EXPECT_EQ(second->brother, first);
    EXPECT_EQ(first->brother, nullptr);
    EXPECT_EQ(second->parent, root);
    // Node 13, whose parent id 77 matches no node. The tail checked below is node 14, which must
    // not become its own child, or a walk of the tree would not end.
    EXPECT_EQ(second->next->parent, nullptr);
    EXPECT_EQ(scene_->keyframer_tail->parent, nullptr);
    EXPECT_EQ(scene_->keyframer_tail->child, nullptr);
    EXPECT_EQ(scene_->keyframer_tail->prev, second->next);

    // Kinds a node type takes go to their slots; others are ignored with 0.
    Track** camera = add_node(node_camera, 20, -1, nullptr);
    Track** spot = add_node(node_spotlight, 21, -1, nullptr);
    Track** ambient = add_node(node_ambient, 22, -1, nullptr);
    Track** object = first->tracks;
    Track* t[8];
    // t[0] to t[6] each go into one slot. t[7] is passed in the cases a node does not take, so
    // finding it in a slot would show a wrong store.
    for (int i = 0; i < 8; ++i) t[i] = new_track(0, {});
    struct Case {
        int32_t kind, id;
        Track** block;
        int slot;  // -1: not taken
        Track* track;
    };
    const Case cases[] = {
        {kind_fov, 20, camera, 1, t[0]},       {kind_roll, 20, camera, 2, t[1]},
        {kind_rotation, 20, camera, -1, t[7]}, {kind_color, 21, spot, 1, t[2]},
        {kind_roll, 21, spot, 2, t[3]},        {kind_fov, 11, object, -1, t[7]},
        {kind_hide, 11, object, 4, t[4]},      {kind_morph, 11, object, 3, t[5]},
        {kind_color, 22, ambient, 0, t[6]},    {kind_position, 22, ambient, -1, t[7]},
    };
    for (const Case& c : cases) {
        // The call returns err_ok whether or not the track was taken, so the return value does not
        // tell the caller who has to free it.
        EXPECT_EQ(scene_set_track(c.kind, c.id, c.track), err_ok) << c.kind << " " << c.id;
        if (c.slot >= 0) {
            EXPECT_EQ(c.block[c.slot], c.track) << c.kind << " " << c.id;
        }
    }
    for (Track** block : {camera, spot, object})
        for (int i = 0; i < scene_track_slots(block == camera ? node_camera : node_object); ++i)
            EXPECT_NE(block[i], t[7]);
    EXPECT_EQ(ambient[0], t[6]);
    // An unknown node id is an error, unlike a kind that the node does not take.
    EXPECT_EQ(scene_set_track(kind_position, 999, t[7]), err_internal);
    // No node took this track, so it is still the test's to delete.
    delete_track(t[7]);
}

TEST_F(Interface, NodeOfAnotherKindThanItsRecordGetsNoRecord) {
    // Keyframer data naming a material for an object node: the update must not
    // write an Object's fields into the smaller Material.
    auto* material = new_record<Material>();
    material->name = scene_strdup("Paint");
    Camera* cam = new_camera("Cam", 1, {0, 0, 0}, {0, 0, 1});
    Object* box = new_object("Box", 2, {});
    scene_add_world(world_material, material);
    scene_add_world(world_camera, cam);
    scene_add_world(world_object, box);
    // The check works by finding the record in the world list under another type. This one is not
    // in the list, so there is nothing to contradict the node and the pointer is kept.
    Object outside = {};  // not in the world list: the caller's own business
    add_node(node_object, 0, -1, material);
    add_node(node_camera, 1, -1, box);
    add_node(node_camera, 2, -1, cam);
    add_node(node_object, 3, -1, &outside);
    TrackNode* n = scene_->keyframer;
    EXPECT_EQ(n->record, nullptr);
    EXPECT_EQ(n->next->record, nullptr);
    EXPECT_EQ(n->next->next->record, cam);
    EXPECT_EQ(n->next->next->next->record, &outside);
    // Node 0 was refused its record, so the update meets a node with a track but nowhere to write
    // the result.
    scene_set_track(kind_position, 0, new_track(0, {{0, 1, 2, 3}}));
    scene_->frame_end = 10;
    EXPECT_EQ(scene_update(), err_ok);
    // new_record left the id at zero, and writing a position through the wrong type could have
    // changed it.
    EXPECT_EQ(material->id, 0);
}

TEST_F(Interface, SetTrackNeedsKeyframerNodes) {
    Track* t = new_track(0, {});
    EXPECT_EQ(scene_set_track(kind_position, 0, t), err_notloaded);
    // The refused track was not stored, so it has to be deleted here.
    delete_track(t);
}

TEST_F(Interface, FreeingAndItsRefusals) {
    EXPECT_EQ(scene_free_world(nullptr), err_nullptr);
    EXPECT_EQ(scene_free_motion(nullptr), err_nullptr);
    // An empty list gives the same code as a null scene.
    EXPECT_EQ(scene_free_world(scene_), err_nullptr);
    EXPECT_EQ(scene_free_motion(scene_), err_nullptr);
    EXPECT_EQ(scene_free_mesh(scene_), err_nullptr);

    // An empty world list stops scene_free before the keyframer list.
    add_node(node_ambient, 0, -1, nullptr);
    EXPECT_EQ(scene_free(scene_), err_nullptr);
    ASSERT_NE(scene_->keyframer, nullptr);

    Object* box = new_object("Box", 1, {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}}, {{0, 1, 2}});
    scene_add_world(world_object, box);
    // With opt_transform set, scene_free_mesh refuses and the arrays stay. scene_init drops the
    // current scene, so it has to be set again after each change of options.
    scene_init(opt_transform);
    scene_set_current(scene_);
    EXPECT_EQ(scene_free_mesh(scene_), err_nullptr);
    EXPECT_NE(box->vertices, nullptr);
    scene_init(0);
    scene_set_current(scene_);
    EXPECT_EQ(scene_free_mesh(scene_), err_ok);
    EXPECT_EQ(box->vertices, nullptr);
    EXPECT_EQ(box->faces, nullptr);
    // The count survives the arrays, so after scene_free_mesh code has to test the vertices
    // pointer and not num_vertices.
    EXPECT_EQ(box->num_vertices, 3);

    // Both lists are freed and their heads and tails set to null. The Scene itself stays
    // allocated, which is why it can still be read below.
    EXPECT_EQ(scene_free(scene_), err_ok);
    EXPECT_EQ(scene_->world, nullptr);
    EXPECT_EQ(scene_->world_tail, nullptr);
    EXPECT_EQ(scene_->keyframer, nullptr);
    EXPECT_EQ(scene_->keyframer_tail, nullptr);
}

// Boxes as the transform pass leaves them: world_bbox_min and world_bbox_max.
Object* box_at(int32_t id, Vector lo, Vector hi) {
    Object* o = new_object("Box", id, {});
    o->world_bbox_min = lo;
    o->world_bbox_max = hi;
    return o;
}

TEST_F(Interface, Collide) {
    scene_add_world(world_object, box_at(0, {0, 0, 0}, {10, 10, 10}));
    scene_add_world(world_object, box_at(1, {5, 5, 5}, {20, 20, 20}));
    scene_add_world(world_object, box_at(2, {10, 0, 0}, {20, 10, 10}));  // touching only
    scene_add_world(world_camera, new_camera("Cam", 3, {50, 50, 50}, {1, 1, 1}));
    scene_add_world(world_light, new_light("Omni", 4, light_omni, {50, 5, 5}));
    // Its position is outside box 0 but its target is inside. Case {0, 5} hits and {0, 6} does
    // not, so the target counts for a spot light and is ignored for an omni light.
    Light* spot = new_light("Spot", 5, light_spot, {50, 5, 5});
    spot->target = {5, 5, 5};
    scene_add_world(world_light, spot);
    Light* omni_with_target = new_light("Omni2", 6, light_omni, {50, 5, 5});
    omni_with_target->target = {5, 5, 5};
    scene_add_world(world_light, omni_with_target);
    scene_add_world(world_material, new_record<Material>());
    scene_add_world(world_ambient, new_record<Ambient>());
    scene_add_world(128, new_record<Ambient>());

    std::vector<WorldNode*> n;
    // Collects the nodes in list order, so the numbers in the cases are positions in the list;
    // they equal the ids given above.
    for (WorldNode* w = scene_->world; w; w = w->next) n.push_back(w);
    struct Case {
        int a, b, result, hit;
    };
    // Boxes 0 and 1 overlap because corner (5, 5, 5) of one lies inside the other; boxes 0 and 2
    // share the plane x = 10 and do not hit. The camera hits through its target (1, 1, 1). Pairs
    // without an object, or with a material or ambient record, give 11, and the unknown type gives
    // 256.
    const Case cases[] = {
        {0, 0, 0, 0},  // its own corners are not strictly inside
        {0, 1, 0, 1},    {1, 0, 0, 1},   {0, 2, 0, 0},   {3, 0, 0, 1},   {0, 3, 0, 1},
        {0, 4, 0, 0},    {0, 5, 0, 1},   {0, 6, 0, 0},   {0, 7, 11, -1}, {8, 0, 11, -1},
        {0, 9, 256, -1}, {3, 4, 11, -1}, {7, 8, 11, -1},
    };
    for (const Case& c : cases) {
        // Reset for each case: -1 afterwards shows that a failing call left the output alone.
        int32_t hit = -1;
        EXPECT_EQ(scene_collide(n[c.a], n[c.b], &hit), c.result) << c.a << " " << c.b;
        EXPECT_EQ(hit, c.hit) << c.a << " " << c.b;
    }
}

TEST_F(Interface, BoundsOverVertices) {
    // The extremes come from different vertices: the lowest x, y and z are -4, -2 and -6, from the
    // second, first and third. Each axis therefore has to be searched on its own.
    Object* o = new_object("Mesh", 0, {{1, -2, 3}, {-4, 5, 0}, {2, 0, -6}});
    Object* dummy = new_object("Dummy", 1, {});
    // A marker value, since a box reset to zero or to extreme values would otherwise be hard to
    // tell from an untouched one.
    dummy->bbox_min = {7, 7, 7};
    scene_add_world(world_object, o);
    scene_add_world(world_object, dummy);
    scene_compute_bounds();
    EXPECT_EQ(o->bbox_min.x, -4);
    EXPECT_EQ(o->bbox_min.y, -2);
    EXPECT_EQ(o->bbox_min.z, -6);
    EXPECT_EQ(o->bbox_max.x, 2);
    EXPECT_EQ(o->bbox_max.y, 5);
    EXPECT_EQ(o->bbox_max.z, 3);
    EXPECT_EQ(dummy->bbox_min.x, 7);  // no vertices: unchanged
}

TEST_F(Interface, AllocGivesEmptyScene) {
    Scene* s = nullptr;
    ASSERT_EQ(scene_alloc(&s), err_ok);
    EXPECT_EQ(s->world, nullptr);
    EXPECT_EQ(s->keyframer, nullptr);
    // An empty scene is refused and its memory is not released, so the free below is the single
    // one.
    EXPECT_EQ(scene_free(s), err_nullptr);
    std::free(s);
}

}  // namespace
