// The 3DS reader's keyframer half: node numbering and binding, the hierarchy,
// every kind of track, and the malformed keyframers it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/scene/io/raw_files.h"
#include "tests/scene/io/scene_files.h"

namespace scene_io_test {
namespace {

using writer3ds::Vec3;

// File axes. The three components of each vertex differ, so a swap of y and z shows: (4, 5, 6)
// arrives as (4, 6, 5).
const std::vector<Vec3> triangle = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

// A world of a material and a mesh both called "Box", a second mesh "Lid", a
// target camera "Cam" and a mesh called like the camera.
void world(ChunkWriter& w) {
    // The material comes before the mesh of the same name, so a lookup by name alone would meet
    // the wrong kind of record first. The binding and morph tests depend on this order.
    raw_material(w, "Box");
    raw_mesh(w, "Box", triangle, {{0, 1, 2, 0}});
    raw_mesh(w, "Lid", triangle, {{0, 1, 2, 0}});
    w.begin(chunk3ds::named_object);
    w.str("Cam");
    chunk(w, chunk3ds::camera, [](ChunkWriter& c) {
        // Camera position (0, -10, 0), target (0, 0, 0), then roll and lens, in the order the
        // camera chunk stores them.
        for (float f : {0.f, -10.f, 0.f, 0.f, 0.f, 0.f, 0.f, 50.f}) c.f32(f);
    });
    w.end();
    // Written after the camera, so that an object node called "Cam" has to pass over the camera to
    // find this mesh.
    raw_mesh(w, "Cam", triangle, {{0, 1, 2, 0}});
}

// One scene serves each load of a test. Pointers that node() and object() return are dead after
// the next load(), which frees the motion and the world first.
class KeyframerReader : public testing::Test {
protected:
    void SetUp() override { scene_init(0); }
    void TearDown() override { scene_done(); }

    // Builds a file from the two chunk writers, loads it into scene_ and returns the error code of
    // scene_load(). The counter gives each load within a test a file name of its own:
    // keyframer_1.3ds, then keyframer_2.3ds.
    int load(const ChunkFn& keyframer, const ChunkFn& editor = world) {
        std::string path = write_temp("keyframer_" + std::to_string(++count_) + ".3ds",
                                      raw_file(editor, keyframer));
        // A load clears the scene without freeing what it held.
        scene_free_motion(scene_.scene);
        // The world goes after the motion, because the track nodes point at the world's records.
        scene_free_world(scene_.scene);
        int err = scene_load(path.c_str(), scene_.scene);
        // The lookups that take no scene argument, such as scene_find_first(), work on the current
        // scene. This runs after a failed load too, so the checks that follow look at scene_
        // either way.
        scene_set_current(scene_.scene);
        return err;
    }
    // Searches by the node's id, not by its place in the list. An unknown id gives null, and the
    // tests dereference the result directly, so they assert first that the load succeeded.
    TrackNode* node(int32_t id) {
        for (TrackNode* n = scene_.scene->keyframer; n; n = n->next)
            if (n->id == id) return n;
        return nullptr;
    }
    // Looks among objects only, so "Box" gives the mesh and not the material, and "Cam" the mesh
    // and not the camera. Records without a name are skipped, since strcmp() cannot take null.
    Object* object(const char* name) {
        for (Object* o : objects(scene_.scene))
            if (o->name && std::strcmp(o->name, name) == 0) return o;
        return nullptr;
    }

    // Outlives TearDown(): gtest destroys the fixture after it, so scene_done() runs while this
    // member still exists.
    OwnedScene scene_;
    int count_ = 0;
};

// Writes the frame range chunk, start before end; the loader puts the two into frame_start and
// frame_end.
void frames(ChunkWriter& w, uint32_t start, uint32_t end) {
    chunk(w, chunk3ds::kf_frames, [&](ChunkWriter& c) {
        c.u32(start);
        c.u32(end);
    });
}

// An id of -1 makes raw_node() leave out the id chunk, which leaves the numbering to the reader.
TEST_F(KeyframerReader, NodesAreNumberedByIdChunksOrInFileOrder) {
    ASSERT_EQ(load([](ChunkWriter& w) {
                  frames(w, 0, 100);
                  raw_node(w, chunk3ds::object_node, 7, "Box", -1);
                  raw_node(w, chunk3ds::object_node, 3, "Lid", 7);
                  raw_node(w, chunk3ds::camera_node, -1, "Cam",
                           -1);  // no id chunk: the next number, 4
                  raw_node(w, chunk3ds::camera_target_node, -1, "Cam", -1);  // 5
              }),
              0);
    std::vector<int32_t> ids;
    for (TrackNode* n : track_nodes(scene_.scene)) ids.push_back(n->id);
    // A node without an id chunk gets the previous node's id plus one, not the highest id plus
    // one: after 7 and 3 come 4 and 5, where counting on from the highest would give 8.
    EXPECT_EQ(ids, (std::vector<int32_t>{7, 3, 4, 5}));
    EXPECT_EQ(scene_.scene->frame_start, 0);
    EXPECT_EQ(scene_.scene->frame_end, 100);
    // After the load the scene stands at frame 0.
    EXPECT_EQ(scene_.scene->frame, 0);

    // With no id chunks at all the numbers start at 0, and the last number of the load before, 5,
    // has no effect. The parent 0 of "Lid" is therefore the "Box" node.
    ASSERT_EQ(load([](ChunkWriter& w) {
                  raw_node(w, chunk3ds::object_node, -1, "Box", -1);
                  raw_node(w, chunk3ds::object_node, -1, "Lid", 0);
              }),
              0);
    ids.clear();
    for (TrackNode* n : track_nodes(scene_.scene)) ids.push_back(n->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1}));
}

// Nodes bind to the first record of the kind they animate, though a material
// and a mesh share the name "Box" and a mesh is called like the camera.
TEST_F(KeyframerReader, NodesBindToRecordsOfTheirKindAndLinkToParents) {
    ASSERT_EQ(load([](ChunkWriter& w) {
                  raw_node(w, chunk3ds::object_node, 0, "Box", -1);
                  // The flag word 0x800 in the node header is what sets object_display_hidden on
                  // the record; "Box" goes without it as the counterexample.
                  raw_node(w, chunk3ds::object_node, 1, "Lid", 0, {}, 0x800);
                  raw_node(w, chunk3ds::camera_node, 2, "Cam", 1);
                  raw_node(w, chunk3ds::camera_target_node, 3, "Cam", 0);
                  raw_node(w, chunk3ds::object_node, 4, "Cam", -1);
              }),
              0);
    Object* box = object("Box");
    Object* lid = object("Lid");
    EXPECT_EQ(node(0)->record, box);
    EXPECT_EQ(node(0)->type, node_object);
    EXPECT_EQ(node(1)->record, lid);
    EXPECT_EQ(node(1)->parent, node(0));
    // Children go to the front of their parent's list.
    EXPECT_EQ(node(0)->child, node(3));
    // Nodes 1 and 3 both name node 0 as parent. Each goes in at the front, so the list reads 3,
    // then 1, the reverse of the file.
    EXPECT_EQ(node(3)->brother, node(1));
    // A record's parent field holds the id of the parent's record, not of its node, and -1 stands
    // for no parent.
    EXPECT_EQ(lid->parent, box->id);
    EXPECT_EQ(box->parent, -1);
    EXPECT_EQ(lid->flags & object_display_hidden, object_display_hidden);
    EXPECT_EQ(box->flags & object_display_hidden, 0);
    WorldNode* cam = nullptr;
    // Found by kind, because the name "Cam" belongs to a mesh as well.
    scene_find_first(world_camera, &cam);
    ASSERT_NE(cam, nullptr);
    auto* camera = static_cast<Camera*>(cam->record);
    EXPECT_EQ(node(2)->record, camera);
    EXPECT_EQ(node(3)->record, camera);
    EXPECT_EQ(node(3)->type, node_camera_target);
    // The camera and its target are two nodes on one record, so the record keeps two parents:
    // parent1 from the camera node, a child of "Lid", and parent2 from the target node, a child of
    // "Box".
    EXPECT_EQ(camera->parent1, lid->id);
    EXPECT_EQ(camera->parent2, box->id);
    Object* cam_mesh = static_cast<Object*>(node(4)->record);
    EXPECT_STREQ(cam_mesh->name, "Cam");
    // Every node has its block of slots, and a node without tracks keeps its
    // record's values.
    EXPECT_NE(node(0)->tracks, nullptr);
}

TEST_F(KeyframerReader, DummiesAndTheAmbientNodeAreMadeByTheKeyframer) {
    ASSERT_EQ(load([](ChunkWriter& w) {
                  raw_node(w, chunk3ds::object_node, 5, "$$$DUMMY", -1, [](ChunkWriter& n) {
                      chunk(n, chunk3ds::instance_name, [](ChunkWriter& c) { c.str("Hinge"); });
                      chunk(n, chunk3ds::pivot, [](ChunkWriter& c) { c.vec({1, 2, 3}); });
                  });
                  raw_node(w, chunk3ds::object_node, 6, "Box", 5);
                  raw_node(w, chunk3ds::ambient_node, 9, "$AMBIENT$", -1);
              }),
              0);
    Object* hinge = object("Hinge");
    ASSERT_NE(hinge, nullptr);
    // A record made by the keyframer takes its node's id plus 1024, here 5 + 1024 = 1029. A
    // child's parent field refers to that number, not to the node id 5.
    EXPECT_EQ(hinge->id, 5 + 1024);
    EXPECT_EQ(hinge->flags & object_dummy, object_dummy);
    EXPECT_EQ(hinge->num_vertices, 0);
    EXPECT_EQ(hinge->vertices, nullptr);
    // The file's pivot (1, 2, 3) has its y and z exchanged, so y holds 3.
    EXPECT_EQ(hinge->pivot.y, 3);
    EXPECT_EQ(object("Box")->parent, 5 + 1024);
    // world() writes no ambient record, so the one found here can only come from the ambient node.
    WorldNode* ambient = nullptr;
    scene_find_first(world_ambient, &ambient);
    ASSERT_NE(ambient, nullptr);
    auto* a = static_cast<Ambient*>(ambient->record);
    EXPECT_STREQ(a->name, "$AMBIENT$");
    EXPECT_EQ(a->id, 9 + 1024);
    EXPECT_EQ(node(9)->record, a);
    EXPECT_EQ(node(9)->type, node_ambient);
}

TEST_F(KeyframerReader, PivotAndInstanceNameChangeTheMesh) {
    ASSERT_EQ(load([](ChunkWriter& w) {
                  raw_node(w, chunk3ds::object_node, 0, "Lid", -1, [](ChunkWriter& n) {
                      chunk(n, chunk3ds::instance_name, [](ChunkWriter& c) { c.str("Cover"); });
                      chunk(n, chunk3ds::pivot, [](ChunkWriter& c) { c.vec({1, 2, 3}); });
                  });
              }),
              0);
    // The instance name renames the mesh in place, so the old name no longer finds anything.
    EXPECT_EQ(object("Lid"), nullptr);
    Object* cover = object("Cover");
    ASSERT_NE(cover, nullptr);
    // The pivot is kept in the engine's axes, (1, 3, 2), and is taken off the vertices in those
    // axes: (4, 6, 5) less (1, 3, 2) is (3, 3, 3).
    EXPECT_EQ(cover->pivot.x, 1);
    EXPECT_EQ(cover->pivot.y, 3);
    EXPECT_EQ(cover->pivot.z, 2);
    // The file's (4, 5, 6), in the engine's axes (4, 6, 5), less the pivot.
    EXPECT_EQ(cover->vertices[1].pos.x, 3);
    EXPECT_EQ(cover->vertices[1].pos.y, 3);
    EXPECT_EQ(cover->vertices[1].pos.z, 3);
}

// Writes keys with the default header flags, so the three floats follow the header directly with
// no spline parameters between them.
void position_keys(ChunkWriter& c, std::initializer_list<std::pair<uint32_t, Vec3>> keys) {
    for (const auto& [frame, v] : keys) {
        key_header(c, frame);
        c.vec(v);
    }
}

TEST_F(KeyframerReader, TrackKeysAsTheFileHasThem) {
    ASSERT_EQ(load([](ChunkWriter& w) {
                  raw_node(w, chunk3ds::object_node, 0, "Box", -1, [](ChunkWriter& n) {
                      // Out of order, and a frame past 65535.
                      raw_track(n, chunk3ds::position_track, 0, 3, [](ChunkWriter& c) {
                          position_keys(c, {{20, {1, 2, 3}}, {10, {4, 5, 6}}, {65537, {7, 8, 9}}});
                      });
                      raw_track(n, chunk3ds::scale_track, 0, 0, [](ChunkWriter&) {});
                      // Hide keys carry no spline parameters whatever their flags.
                      raw_track(n, chunk3ds::hide_track, 0, 3, [](ChunkWriter& c) {
                          // In other tracks 0x1F announces five floats. None are written here, so
                          // a reader that expected them would eat the following keys, and the
                          // frames 20 and 30 checked below would come out wrong.
                          key_header(c, 10, 0x1F);
                          key_header(c, 20);
                          key_header(c, 30, 1);
                      });
                  });
                  raw_node(w, chunk3ds::ambient_node, 1, "$AMBIENT$", -1, [](ChunkWriter& n) {
                      raw_track(n, chunk3ds::color_track, 0, 1, [](ChunkWriter& c) {
                          key_header(c, 0);
                          c.f32(0.2f);
                          c.f32(0.4f);
                          c.f32(0.6f);
                      });
                  });
              }),
              0);
    Track* position = node(0)->tracks[slot_position];
    ASSERT_NE(position, nullptr);
    std::vector<Key*> k = keys(position);
    ASSERT_EQ(k.size(), 3u);
    // Keys stay in file order and are not sorted. A frame keeps its low 16 bits, so 65537 becomes
    // 65537 - 65536 = 1.
    EXPECT_EQ(k[0]->frame, 20);
    EXPECT_EQ(k[1]->frame, 10);
    EXPECT_EQ(k[2]->frame, 1);
    // The track's length is the frame of its last key in file order, 1 after the wrap, although an
    // earlier key stands at 20.
    EXPECT_EQ(position->frames, 1);
    EXPECT_EQ(k[0]->val[0], 1);
    EXPECT_EQ(k[0]->val[1], 3);
    EXPECT_EQ(k[0]->val[2], 2);
    Track* scale = node(0)->tracks[slot_object_scale];
    // A track chunk with no keys still fills its slot with an empty track; a null slot means that
    // there was no track to keep.
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->num_keys, 0);
    std::vector<Key*> hide = keys(node(0)->tracks[slot_object_hide]);
    ASSERT_EQ(hide.size(), 3u);
    EXPECT_EQ(hide[1]->frame, 20);
    EXPECT_EQ(hide[2]->frame, 30);
    // A hide key holds no value in the file. Each one flips the state, which starts at 0, so three
    // keys read 1, 0, 1.
    EXPECT_EQ(key_get_int(hide[0]), 1);
    EXPECT_EQ(key_get_int(hide[1]), 0);
    EXPECT_EQ(key_get_int(hide[2]), 1);
    Key* color = node(1)->tracks[slot_ambient_color]->keys;
    // Colors are not positions: the three floats keep their order, with no exchange of the second
    // and third.
    EXPECT_EQ(color->val[0], 0.2f);
    EXPECT_EQ(color->val[1], 0.4f);
    EXPECT_EQ(color->val[2], 0.6f);
}

TEST_F(KeyframerReader, SplineParametersAndTrackFlags) {
    ASSERT_EQ(load([](ChunkWriter& w) {
                  raw_node(w, chunk3ds::camera_node, 0, "Cam", -1, [](ChunkWriter& n) {
                      // Bits 0 to 4 in order, then a parameter for bit 9, read
                      // and dropped.
                      raw_track(n, chunk3ds::fov_track, 3, 2, [](ChunkWriter& c) {
                          // 0x21F is 0x200 + 0x1F, bits 0 to 4 and bit 9, so six floats stand
                          // before the value. If the one for bit 9 were not consumed, the field of
                          // view would read 99 instead of 45.
                          key_header(c, 0, 0x21F);
                          for (float f : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 99.f}) c.f32(f);
                          c.f32(45);
                          // Bit 2 alone announces a single float, the bias. Parameters without a
                          // bit stay 0, as the tension check below shows.
                          key_header(c, 10, 0x4);
                          c.f32(-0.5f);
                          c.f32(60);
                      });
                      raw_track(n, chunk3ds::roll_track, 2, 1, [](ChunkWriter& c) {
                          key_header(c, 0);
                          c.f32(5);
                      });
                      raw_track(n, chunk3ds::position_track, 1, 1, [](ChunkWriter& c) {
                          position_keys(c, {{0, {1, 2, 3}}});
                      });
                  });
              }),
              0);
    Track* fov = node(0)->tracks[slot_camera_fov];
    ASSERT_EQ(fov->num_keys, 2);
    // The track's flag word selects the mode: 3 gives track_loop, 2 track_repeat and 1 track_none.
    EXPECT_EQ(fov->flags, track_loop);
    Key* k = fov->keys;
    EXPECT_EQ(k->tension, 0.1f);
    EXPECT_EQ(k->continuity, 0.2f);
    EXPECT_EQ(k->bias, 0.3f);
    EXPECT_EQ(k->ease_to, 0.4f);
    EXPECT_EQ(k->ease_from, 0.5f);
    EXPECT_EQ(k->val[0], 45);
    EXPECT_EQ(k->next->bias, -0.5f);
    EXPECT_EQ(k->next->tension, 0);
    EXPECT_EQ(k->next->val[0], 60);
    EXPECT_EQ(node(0)->tracks[slot_camera_roll]->flags, track_repeat);
    EXPECT_EQ(node(0)->tracks[slot_position]->flags, track_none);
    // The update at frame 0 has written the tracks into the camera.
    auto* camera = static_cast<Camera*>(node(0)->record);
    EXPECT_EQ(camera->fov, 45);
    EXPECT_EQ(camera->roll, 5);
    // The file's z, since the position key (1, 2, 3) reaches the camera as (1, 3, 2).
    EXPECT_EQ(camera->position.y, 3);
}

// Each rotation key turns relative to the previous one: the angles add up,
// and the orientations compose, the new rotation on the left.
TEST_F(KeyframerReader, RotationKeysAccumulate) {
    ASSERT_EQ(load([](ChunkWriter& w) {
                  raw_node(w, chunk3ds::object_node, 0, "Box", -1, [](ChunkWriter& n) {
                      raw_track(n, chunk3ds::rotation_track, 0, 3, [](ChunkWriter& c) {
                          const float angles[] = {0.5f, 0.5f, 1.0f};
                          for (int i = 0; i < 3; ++i) {
                              key_header(c, 10 * i);
                              c.f32(angles[i]);
                              c.vec({0, 0, 1});
                          }
                      });
                  });
              }),
              0);
    std::vector<Key*> k = keys(node(0)->tracks[slot_object_rotation]);
    ASSERT_EQ(k.size(), 3u);
    // val[0] is the running angle: 0.5, then 0.5 + 0.5 = 1.0, then 1.0 + 1.0 = 2.0. val[1] to
    // val[3] hold the axis.
    EXPECT_EQ(k[0]->val[0], 0.5f);
    EXPECT_EQ(k[1]->val[0], 1.0f);
    EXPECT_EQ(k[2]->val[0], 2.0f);
    // The file's z axis is the engine's y.
    EXPECT_EQ(k[2]->val[1], 0);
    EXPECT_EQ(k[2]->val[2], 1);
    EXPECT_EQ(k[2]->val[3], 0);
    // A quaternion holds half the angle, so the total of 2.0 gives cos(1) in w and sin(1) along
    // the turned axis, y.
    EXPECT_NEAR(k[2]->quat.w, std::cos(1.0f), 1e-6f);
    EXPECT_NEAR(k[2]->quat.y, std::sin(1.0f), 1e-6f);
    EXPECT_NEAR(k[2]->quat.z, 0, 1e-6f);
}

// The file names a morph target by text; the reader resolves the name and stores the object's id
// as the key's integer value.
TEST_F(KeyframerReader, MorphKeysNameObjects) {
    ASSERT_EQ(load([](ChunkWriter& w) {
                  raw_node(w, chunk3ds::object_node, 0, "Box", -1, [](ChunkWriter& n) {
                      raw_track(n, chunk3ds::morph_track, 0, 2, [](ChunkWriter& c) {
                          key_header(c, 0);
                          c.str("Box");
                          key_header(c, 10);
                          c.str("Lid");
                      });
                  });
              }),
              0);
    std::vector<Key*> k = keys(node(0)->tracks[slot_object_morph]);
    ASSERT_EQ(k.size(), 2u);
    // The object, not the material of the same name that comes first.
    EXPECT_EQ(key_get_int(k[0]), object("Box")->id);
    EXPECT_EQ(key_get_int(k[1]), object("Lid")->id);
}

// Tracks no node keeps are dropped (and freed): one before any node, one of a
// kind the node has no slot for, and one replaced by a later track.
TEST_F(KeyframerReader, TracksNoNodeKeepsAreDropped) {
    // The three position tracks carry 1, 2 and 3 as their values, so the value left in the slot
    // tells which track was kept.
    ASSERT_EQ(load([](ChunkWriter& w) {
                  raw_track(w, chunk3ds::position_track, 0, 1, [](ChunkWriter& c) {
                      position_keys(c, {{0, {1, 1, 1}}});
                  });
                  raw_node(w, chunk3ds::object_node, 0, "Box", -1, [](ChunkWriter& n) {
                      raw_track(n, chunk3ds::fov_track, 0, 1, [](ChunkWriter& c) {
                          key_header(c, 0);
                          c.f32(45);
                      });
                      raw_track(n, chunk3ds::position_track, 0, 1, [](ChunkWriter& c) {
                          position_keys(c, {{0, {2, 2, 2}}});
                      });
                      raw_track(n, chunk3ds::position_track, 0, 1, [](ChunkWriter& c) {
                          position_keys(c, {{0, {3, 3, 3}}});
                      });
                  });
              }),
              0);
    Track* position = node(0)->tracks[slot_position];
    ASSERT_NE(position, nullptr);
    // The last track of a kind wins: 2 would mean that the first one stayed, 1 that the track
    // before the node was kept.
    EXPECT_EQ(position->keys->val[0], 3);
    // Goes through the other slots of an object node, so a camera track put into some unrelated
    // slot would show up here.
    for (int slot = 0; slot < scene_track_slots(node_object); ++slot)
        if (slot != slot_position) {
            EXPECT_EQ(node(0)->tracks[slot], nullptr) << slot;
        }
}

// ---- failures -------------------------------------------------------------

struct Failing {
    // Also becomes the end of the gtest test name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    ChunkFn keyframer;
    // What scene_load() returns: 256 where a name does not resolve to a record of the right kind,
    // 3 where a chunk is malformed or out of place.
    int expected;
};

// gtest finds this through the argument's namespace, so it has to stay beside the struct. Without
// it a failure would print the parameter as raw bytes.
void PrintTo(const Failing& f, std::ostream* os) { *os << f.name; }

// Each keyframer is written after the default world(), so "Box", "Lid" and "Cam" exist and one
// deliberate error per entry is what makes the load fail.
const Failing failing[] = {
    {"UnknownNodeName",
     [](ChunkWriter& w) { raw_node(w, chunk3ds::object_node, 0, "Nothing", -1); }, 256},
    {"MeshNameInACameraNode",
     [](ChunkWriter& w) { raw_node(w, chunk3ds::camera_node, 0, "Lid", -1); }, 256},
    {"MaterialNameInALightNode",
     [](ChunkWriter& w) { raw_node(w, chunk3ds::omni_node, 0, "Box", -1); }, 256},
    {"DummyNameOutsideAnObjectNode",
     [](ChunkWriter& w) { raw_node(w, chunk3ds::camera_node, 0, "$$$DUMMY", -1); }, 256},
    {"UnknownMorphTarget",
     [](ChunkWriter& w) {
         // The node itself binds, so the error can only come from the name inside the key.
         raw_node(w, chunk3ds::object_node, 0, "Box", -1, [](ChunkWriter& n) {
             raw_track(n, chunk3ds::morph_track, 0, 1, [](ChunkWriter& c) {
                 key_header(c, 0);
                 c.str("Nothing");
             });
         });
     },
     256},
    {"NodeNameLongerThanTheBuffer",
     [](ChunkWriter& w) { raw_node(w, chunk3ds::object_node, 0, std::string(64, 'x'), -1); }, 3},
    {"NodeHeaderOutsideANodeChunk",
     [](ChunkWriter& w) {
         // The header is complete, with name, flags and parent; only its place, directly in the
         // keyframer with no node around it, is wrong.
         chunk(w, chunk3ds::node_header, [](ChunkWriter& c) {
             c.str("Box");
             c.u32(0);
             c.s16(-1);
         });
     },
     3},
    {"PivotInACameraNode",
     [](ChunkWriter& w) {
         // "Cam" binds as a camera, so the pivot is what fails: it shifts a mesh's vertices, and a
         // camera has none.
         raw_node(w, chunk3ds::camera_node, 0, "Cam", -1, [](ChunkWriter& n) {
             chunk(n, chunk3ds::pivot, [](ChunkWriter& c) { c.vec({1, 1, 1}); });
         });
     },
     3},
    {"InstanceNameBeforeAnyNode",
     [](ChunkWriter& w) { chunk(w, chunk3ds::instance_name, [](ChunkWriter& c) { c.str("X"); }); },
     3},
    {"KeyCountForgedPastTheChunk",
     [](ChunkWriter& w) {
         raw_node(w, chunk3ds::object_node, 0, "Box", -1, [](ChunkWriter& n) {
             // The count claims 4294967295 keys, but the data of one follows. The reader has to
             // hold the count against the size of the chunk.
             raw_track(n, chunk3ds::position_track, 0, 0xFFFFFFFF, [](ChunkWriter& c) {
                 position_keys(c, {{0, {1, 1, 1}}});
             });
         });
     },
     3},
    {"KeyCutShort",
     [](ChunkWriter& w) {
         raw_node(w, chunk3ds::object_node, 0, "Box", -1, [](ChunkWriter& n) {
             raw_track(n, chunk3ds::rotation_track, 0, 1, [](ChunkWriter& c) {
                 // Flag bit 0 announces one spline float, and a rotation adds an angle and an
                 // axis, which makes five floats. Four are written, enough only for a key without
                 // the flag.
                 key_header(c, 0, 1);
                 for (int i = 0; i < 4; ++i) c.f32(0);
             });
         });
     },
     3},
    {"ShortNodeHeader",
     [](ChunkWriter& w) {
         chunk(w, chunk3ds::object_node, [](ChunkWriter& n) {
             chunk(n, chunk3ds::node_header, [](ChunkWriter& c) {
                 c.str("Box");
                 // After the name a header needs six bytes, a 32-bit flag word and a 16-bit
                 // parent; two are given.
                 c.u16(0);
             });
         });
     },
     3},
};

// Joins the fixture, for load() and the lookups, with gtest's parameter interface, which TEST_P
// needs for GetParam().
class FailingKeyframer : public KeyframerReader, public testing::WithParamInterface<Failing> {};

// The keyframer read so far is freed; the world stays, with the records the
// keyframer made.
TEST_P(FailingKeyframer, IsReportedAndFreed) {
    EXPECT_EQ(load(GetParam().keyframer), GetParam().expected);
    EXPECT_EQ(scene_.scene->keyframer, nullptr);
    // "Lid" serves as the witness because no entry in the table renames it.
    EXPECT_NE(object("Lid"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, FailingKeyframer, testing::ValuesIn(failing),
                         [](const testing::TestParamInfo<Failing>& info) {
                             // The entry's name replaces gtest's running number, so a failure
                             // reads as Files/FailingKeyframer.IsReportedAndFreed/KeyCutShort.
                             return info.param.name;
                         });

}  // namespace
}  // namespace scene_io_test
