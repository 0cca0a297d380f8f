// The diagnostic dumps, compared whole with the texts their format strings give
// for small hand-made scenes that hold every kind of record and node.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/scene/scene_builders.h"

namespace scene_test {
namespace {

// Must match build_world value for value, including trailing spaces such as the one after "hidden
// morph". Fields build_world leaves alone show up as well: Steel's transparency falloff prints
// 0.000. Quaternions print with w last although the initialisers there give it first, so {0.5,
// 0.1, 0.2, 0.3} becomes x 0.100, y 0.200, z 0.300, w 0.500.
constexpr const char* world_dump =
    "<<start of world tree>>\n"
    "\n"
    "<<camera>> name: Cam, id: 3\n"
    "  parents:     1, -1\n"
    "  position:    x:     1.000, y:     2.000, z:     3.000\n"
    "  target:      x:    -4.500, y:     0.000, z:    10.250\n"
    "  fov:               45.000\n"
    "  roll:              -2.500\n"
    "\n"
    "<<omni light>> name: Omni, id: 4\n"
    "  parent:      -1\n"
    "  position:    x:     0.000, y:    10.000, z:    -1.000\n"
    "  color:       r:     1.000, g:     0.500, b:     0.250\n"
    "\n"
    "<<spot light>> name: Spot, id: 5\n"
    "  parents:     2, 3\n"
    "  position:    x:     1.000, y:     1.000, z:     1.000\n"
    "  target:      x:     0.000, y:     0.000, z:     0.000\n"
    "  color:       r:     0.200, g:     0.400, b:     0.600\n"
    "  roll:              30.000\n"
    "  hotspot:           20.000\n"
    "  falloff:           40.500\n"
    "\n"
    "<<object>> name: Box, id: 6\n"
    "  parent:      -1\n"
    "  vertices:    3, faces: 1\n"
    "  pivot:       x:     0.500, y:     0.000, z:     0.000\n"
    "  translate:   x:     1.000, y:     2.000, z:     3.000\n"
    "  scale:       x:     1.000, y:     1.000, z:     1.000\n"
    "  rotate:      x:     0.100, y:     0.200, z:     0.300, w:     0.500\n"
    "  flags:       hidden morph \n"
    "  matrix:\n"
    "    xx:     1.000 xy:     0.000 xz:     0.000 xw:     1.000\n"
    "    yx:     0.000 yy:     1.000 yz:     0.000 yw:     2.000\n"
    "    zx:     0.000 zy:     0.000 zz:     1.000 zw:     3.000\n"
    "\n"
    "  vertex list:\n"
    "    x:     0.000, y:     0.000, z:     0.000, u: 0.000, v: 0.000\n"
    "    x:     1.000, y:     0.000, z:     0.000, u: 1.000, v: 0.500\n"
    "    x:     0.000, y:     1.000, z:     0.000, u: 0.250, v: 1.000\n"
    "  face list:\n"
    "    a:   0 b:   1 c:   2, flags   3, material:   8\n"
    "\n"
    "<<object>> name: Plain, id: 7\n"
    "  parent:      6\n"
    "  vertices:    0, faces: 0\n"
    "  pivot:       x:     0.000, y:     0.000, z:     0.000\n"
    "  translate:   x:     0.000, y:     0.000, z:     0.000\n"
    "  scale:       x:     0.000, y:     0.000, z:     0.000\n"
    "  rotate:      x:     0.000, y:     0.000, z:     0.000, w:     0.000\n"
    "  flags:       none\n"
    "  matrix:\n"
    "    xx:     0.000 xy:     0.000 xz:     0.000 xw:     0.000\n"
    "    yx:     0.000 yy:     0.000 yz:     0.000 yw:     0.000\n"
    "    zx:     0.000 zy:     0.000 zz:     0.000 zw:     0.000\n"
    "\n"
    "  vertex list:\n"
    "  face list:\n"
    "\n"
    "<<object>> name: (none), id: 1025\n"
    "  parent:      -1\n"
    "  vertices:    0, faces: 0\n"
    "  pivot:       x:     0.000, y:     0.000, z:     0.000\n"
    "  translate:   x:     0.000, y:     0.000, z:     0.000\n"
    "  scale:       x:     0.000, y:     0.000, z:     0.000\n"
    "  rotate:      x:     0.000, y:     0.000, z:     0.000, w:     0.000\n"
    "  flags:       dummy \n"
    "  matrix:\n"
    "    xx:     0.000 xy:     0.000 xz:     0.000 xw:     0.000\n"
    "    yx:     0.000 yy:     0.000 yz:     0.000 yw:     0.000\n"
    "    zx:     0.000 zy:     0.000 zz:     0.000 zw:     0.000\n"
    "\n"
    "  vertex list:\n"
    "  face list:\n"
    "\n"
    "<<material>> name: Steel, id: 8\n"
    "  shading:     phong\n"
    "  flags:       none \n"
    "  ambient:            r:     0.100, g:     0.200, b:     0.300\n"
    "  diffuse:            r:     0.400, g:     0.500, b:     0.600\n"
    "  specular:           r:     0.700, g:     0.800, b:     0.900\n"
    "  shininess:                 0.250\n"
    "  shininess strength:        0.500\n"
    "  transparency:              0.125\n"
    "  trans. falloff:            0.000\n"
    "  reflection blur:           0.750\n"
    "  self illumination:         1.000\n"
    "  texture map:\n"
    "    filename:  STEEL.GIF\n"
    "    flags:     mirror negative \n"
    "    1/u scale:     2.000\n"
    "    1/v scale:     0.500\n"
    "    u offset:      0.250\n"
    "    v offset:     -0.250\n"
    "    angle:        45.000\n"
    "  bump map:\n"
    "    filename:  (none)\n"
    "    flags:     mirror \n"
    "    1/u scale:     0.000\n"
    "    1/v scale:     0.000\n"
    "    u offset:      0.000\n"
    "    v offset:      0.000\n"
    "    angle:         0.000\n"
    "  reflection map:\n"
    "    filename:  (none)\n"
    "    flags:     \n"
    "    1/u scale:     0.000\n"
    "    1/v scale:     0.000\n"
    "    u offset:      0.000\n"
    "    v offset:      0.000\n"
    "    angle:         0.000\n"
    "\n"
    "<<material>> name: Glass, id: 9\n"
    "  shading:     \n"
    "  flags:       twosided soften wireframe transparency add \n"
    "  ambient:            r:     0.000, g:     0.000, b:     0.000\n"
    "  diffuse:            r:     0.000, g:     0.000, b:     0.000\n"
    "  specular:           r:     0.000, g:     0.000, b:     0.000\n"
    "  shininess:                 0.000\n"
    "  shininess strength:        0.000\n"
    "  transparency:              0.000\n"
    "  trans. falloff:            0.000\n"
    "  reflection blur:           0.000\n"
    "  self illumination:         0.000\n"
    "  texture map:\n"
    "    filename:  (none)\n"
    "    flags:     \n"
    "    1/u scale:     0.000\n"
    "    1/v scale:     0.000\n"
    "    u offset:      0.000\n"
    "    v offset:      0.000\n"
    "    angle:         0.000\n"
    "  bump map:\n"
    "    filename:  (none)\n"
    "    flags:     \n"
    "    1/u scale:     0.000\n"
    "    1/v scale:     0.000\n"
    "    u offset:      0.000\n"
    "    v offset:      0.000\n"
    "    angle:         0.000\n"
    "  reflection map:\n"
    "    filename:  (none)\n"
    "    flags:     \n"
    "    1/u scale:     0.000\n"
    "    1/v scale:     0.000\n"
    "    u offset:      0.000\n"
    "    v offset:      0.000\n"
    "    angle:         0.000\n"
    "\n"
    "<<ambient>> name: $AMBIENT$, id: 1024\n"
    "  color:       r:     0.100, g:     0.100, b:     0.100\n"
    "\n"
    "<<end of world tree>>\n";

// Must match build_keyframer. The "frames" figure in a track's header is the frame of its last
// key, not a length or a count: fov keys at 0 and 50 give 50.000, and the single colour key at
// frame 5 gives 5.000. A slot without a track leaves no line, which is why the camera source shows
// no roll keys.
constexpr const char* keyframer_dump =
    "<<start of keyframer tree>>\n"
    "\n"
    "  start frame: 0.000000\n"
    "  end frame:   100.000000\n"
    "\n"
    "<<camera source>> id: 0, name: Cam\n"
    "  position keys:   1, frames:   0.000, flags: none\n"
    "    frame:     0.000  || x:     1.000, y:     2.000, z:     3.000\n"
    "  fov keys:        2, frames:  50.000, flags: none\n"
    "    frame:     0.000  || value:    45.000\n"
    "    frame:    50.000  || value:    60.000\n"
    "\n"
    "<<camera target>> id: 1, name: Cam\n"
    "  position keys:   1, frames:   0.000, flags: none\n"
    "    frame:     0.000  || x:    -4.500, y:     0.000, z:    10.250\n"
    "\n"
    "<<light source>> id: 2, name: Omni\n"
    "  position keys:   1, frames:   0.000, flags: none\n"
    "    frame:     0.000  || x:     0.000, y:    10.000, z:    -1.000\n"
    "  color keys:      1, frames:   5.000, flags: none\n"
    "    frame:     5.000  || r:     1.000, g:     0.500, b:     0.250\n"
    "\n"
    "<<spotlight source>> id: 3, name: Spot\n"
    "  position keys:   1, frames:   0.000, flags: none\n"
    "    frame:     0.000  || x:     1.000, y:     1.000, z:     1.000\n"
    "  color keys:      1, frames:   0.000, flags: none\n"
    "    frame:     0.000  || r:     0.200, g:     0.400, b:     0.600\n"
    "  roll keys:       1, frames:  10.000, flags: none\n"
    "    frame:    10.000  || value:    30.000\n"
    "\n"
    "<<light target>> id: 4, name: Spot\n"
    "  position keys:   1, frames:   0.000, flags: none\n"
    "    frame:     0.000  || x:     0.000, y:     0.000, z:     0.000\n"
    "\n"
    "<<object track>> id: 5, name: Box\n"
    "  position keys:   2, frames: 100.000, flags: repeat\n"
    "    frame:     0.000  || x:     0.000, y:     0.000, z:     0.000\n"
    "    frame:   100.000  || x:    10.000, y:   -20.000, z:    30.500\n"
    "  rotation keys:   1, frames:   0.000, flags: none\n"
    "    frame:     0.000  || x:     0.000, y:     1.000, z:     0.000, w:     1.500\n"
    "  scale keys:      1, frames:   0.000, flags: loop\n"
    "    frame:     0.000  || x:     1.000, y:     1.000, z:     1.000\n"
    "  morph keys:      2, frames:  20.000, flags: none\n"
    "    frame:     0.000  || morph to: Plain\n"
    "    frame:    20.000  || morph to: (none)\n"
    "  hide keys:       2, frames:  30.000, flags: none\n"
    "    frame:    10.000  || hidden: yes\n"
    "    frame:    30.000  || hidden: no\n"
    "\n"
    "<<ambient track>> id: 6, name: (none)\n"
    "  color keys:      1, frames:   0.000, flags: none\n"
    "    frame:     0.000  || r:     0.100, g:     0.100, b:     0.100\n"
    "\n"
    "<<end of keyframer tree>>\n";

// Runs the dump with stdout redirected by googletest and returns what it printed. googletest
// allows one stdout capture at a time, so the callable must not call captured itself. Any return
// value of the dump is dropped.
template <typename F>
std::string captured(F dump) {
    testing::internal::CaptureStdout();
    dump();
    return testing::internal::GetCapturedStdout();
}

// Builds the scene the two expected texts describe. build_world has to run before build_keyframer,
// because the nodes refer to the records it creates through the pointers kept below. A change to
// either builder needs the same change in its text.
class DumpTest : public EngineTest {
protected:
    // Every kind of world record, in the order of world_dump.
    void build_world() {
        Camera* cam = new_camera("Cam", 3, {1, 2, 3}, {-4.5f, 0, 10.25f});
        // Only the first parent is set; the second keeps the -1 from new_camera, so the dump shows
        // "1, -1".
        cam->parent1 = 1;
        cam->fov = 45;
        cam->roll = -2.5f;
        scene_add_world(world_camera, cam);

        omni_ = new_light("Omni", 4, light_omni, {0, 10, -1});
        omni_->color = {1, 0.5f, 0.25f};
        scene_add_world(world_light, omni_);

        spot_ = new_light("Spot", 5, light_spot, {1, 1, 1});
        // A spot light prints two parents like a camera, while the omni light above prints a
        // single one.
        spot_->parent1 = 2;
        spot_->parent2 = 3;
        spot_->color = {0.2f, 0.4f, 0.6f};
        spot_->roll = 30;
        spot_->hotspot = 20;
        spot_->falloff = 40.5f;
        scene_add_world(world_light, spot_);

        box_ = new_object("Box", 6, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        // Vertex 0 keeps u and v at zero, so the three printed vertices all have different
        // coordinates.
        box_->vertices[1].u = 1;
        box_->vertices[1].v = 0.5f;
        box_->vertices[2].u = 0.25f;
        box_->vertices[2].v = 1;
        // Face flags print as a plain number, unlike the object's flags, which print as words.
        box_->faces[0].flags = 3;
        // The id of the Steel material added below; the dump prints the number and does not look
        // up the name.
        box_->faces[0].material = 8;
        // Two flags at once show that the words are joined in one line, each followed by a space.
        box_->flags = object_hidden | object_morph;
        box_->pivot = {0.5f, 0, 0};
        box_->translate = {1, 2, 3};
        // The quaternion's first member is w, so this is w 0.5 with x 0.1, y 0.2 and z 0.3.
        box_->rotate = {0.5f, 0.1f, 0.2f, 0.3f};
        // The last column holds the translation. The rest of the matrix is the identity that
        // new_object left, as the ones on the diagonal in the expected text show; Plain, made with
        // new_record, prints zeros instead.
        box_->matrix.m[0][3] = 1;
        box_->matrix.m[1][3] = 2;
        box_->matrix.m[2][3] = 3;
        scene_add_world(world_object, box_);

        // A mesh without arrays and with flags 0, and a dummy without a name.
        Object* plain = new_record<Object>();
        plain->name = scene_strdup("Plain");
        plain->id = 7;
        // The id of Box, so one object in the text has a real parent while the others print -1.
        plain->parent = 6;
        scene_add_world(world_object, plain);
        Object* dummy = new_record<Object>();
        // The name stays null here, which the dump prints as "(none)".
        dummy->id = 1025;
        dummy->parent = -1;
        dummy->flags = object_dummy;
        scene_add_world(world_object, dummy);

        Material* steel = new_record<Material>();
        steel->name = scene_strdup("Steel");
        steel->id = 8;
        steel->shading = shading_phong;
        steel->ambient = {0.1f, 0.2f, 0.3f};
        steel->diffuse = {0.4f, 0.5f, 0.6f};
        steel->specular = {0.7f, 0.8f, 0.9f};
        steel->shininess = 0.25f;
        steel->shin_strength = 0.5f;
        steel->transparency = 0.125f;
        steel->refblur = 0.75f;
        steel->self_illum = 1;
        // The members run in the order the dump prints them: file name, flags, the two scales, the
        // two offsets and the angle. The name is a scene_strdup copy, like the record names.
        steel->texture = {
            scene_strdup("STEEL.GIF"), map_mirror | map_negative, 2, 0.5f, 0.25f, -0.25f, 45};
        // Flags without a file name: the map is still printed in full, with "(none)" for the name.
        // The reflection map is left wholly zero and prints an empty flags line.
        steel->bump.flags = map_mirror;
        scene_add_world(world_material, steel);

        // Shading 0 names no shading; every flag word.
        Material* glass = new_record<Material>();
        glass->name = scene_strdup("Glass");
        glass->id = 9;
        // 15 sets the four lowest bits, which the dump answers with "twosided soften wireframe
        // transparency add". Steel covers the other case, where flags of 0 print "none".
        glass->flags = 15;
        scene_add_world(world_material, glass);

        Ambient* ambient = new_record<Ambient>();
        // The dollar signs are part of the name and are printed as held.
        ambient->name = scene_strdup("$AMBIENT$");
        ambient->id = 1024;
        ambient->color = {0.1f, 0.1f, 0.1f};
        scene_add_world(world_ambient, ambient);

        // A type the dump does not know prints nothing.
        scene_add_world(32, new_record<Ambient>());
        cam_ = cam;
    }

    // A node of every type, in the order of keyframer_dump.
    void build_keyframer() {
        // These two values appear in the head of the dump. They also give DumpsChangeNothing a
        // range that contains its frame 60.
        scene_->frame_start = 0;
        scene_->frame_end = 100;
        // add_node returns the node's block of track slots, which is filled directly here instead
        // of through scene_set_track. Slots left alone stay null and are skipped by the dump.
        Track** b = add_node(node_camera, 0, -1, cam_);
        b[slot_position] = new_track(0, {{0, 1, 2, 3}});
        b[slot_camera_fov] = new_track(0, {{0, 45}, {50, 60}});  // and no roll track
        add_node(node_camera_target, 1, -1, cam_)[slot_position] =
            new_track(0, {{0, -4.5f, 0, 10.25f}});
        b = add_node(node_light, 2, -1, omni_);
        b[slot_position] = new_track(0, {{0, 0, 10, -1}});
        // A single key away from frame 0 separates the key count, 1, from the frame shown in the
        // header, 5.000.
        b[slot_light_color] = new_track(0, {{5, 1, 0.5f, 0.25f}});
        // The spot light's source and target are separate nodes that share the record spot_, so
        // both print the name Spot.
        b = add_node(node_spotlight, 3, -1, spot_);
        b[slot_position] = new_track(0, {{0, 1, 1, 1}});
        b[slot_light_color] = new_track(0, {{0, 0.2f, 0.4f, 0.6f}});
        b[slot_spot_roll] = new_track(0, {{10, 30}});
        add_node(node_light_target, 4, -1, spot_)[slot_position] = new_track(0, {{0, 0, 0, 0}});
        b = add_node(node_object, 5, -1, box_);
        // Track flags print as a word: repeat here, loop on the scale track below, and none where
        // they are 0.
        b[slot_position] = new_track(track_repeat, {{0, 0, 0, 0}, {100, 10, -20, 30.5f}});
        // The first value after the frame is w, so this prints as x 0, y 1, z 0, w 1.5. Made with
        // new_track, the key keeps the values as given.
        b[slot_object_rotation] = new_track(0, {{0, 1.5f, 0, 1, 0}});
        b[slot_object_scale] = new_track(track_loop, {{0, 1, 1, 1}});
        // Morph keys hold record ids, which the dump turns into names: 7 is Plain, and 99 matches
        // nothing and prints "(none)".
        b[slot_object_morph] = new_int_track(0, {{0, 7}, {20, 99}});  // 99: no such record
        // Nonzero means hidden, so the key at frame 10 prints "yes" and the one at 30 prints "no".
        b[slot_object_hide] = new_int_track(0, {{10, 1}, {30, 0}});
        // An ambient node whose name matched no record has none.
        add_node(node_ambient, 6, -1, nullptr)[slot_ambient_color] =
            new_track(0, {{0, 0.1f, 0.1f, 0.1f}});
        // A type the dump does not know prints nothing, not even a blank line.
        add_node(128, 7, -1, nullptr);
    }

    // These point at records that the scene's world list holds; they are set by build_world and
    // are null before it runs.
    Camera* cam_ = nullptr;
    Light* omni_ = nullptr;
    Light* spot_ = nullptr;
    Object* box_ = nullptr;
};

TEST_F(DumpTest, WorldDumpPrintsEveryRecordKind) {
    build_world();
    EXPECT_EQ(captured(scene_dump_world), world_dump);
}

TEST_F(DumpTest, KeyframerDumpPrintsEveryNodeKind) {
    build_world();
    // Names in the node headers come from the records, so the world has to exist even though only
    // the keyframer is dumped.
    build_keyframer();
    EXPECT_EQ(captured(scene_dump_keyframer), keyframer_dump);
}

TEST_F(DumpTest, MissingSceneAndEmptyListsPrintErrorLines) {
    // The fixture's scene is current but both lists are still empty, which gives a different
    // message from having no scene at all.
    EXPECT_EQ(captured(scene_dump_world), "error: null world tree.\n");
    EXPECT_EQ(captured(scene_dump_keyframer), "error: null keyframer tree.\n");
    // Drops the current scene, so the same two calls now report that nothing is loaded.
    scene_done();
    EXPECT_EQ(captured(scene_dump_world), "error: scene not loaded.\n");
    EXPECT_EQ(captured(scene_dump_keyframer), "error: scene not loaded.\n");
}

TEST_F(DumpTest, TrackHeaderAlignsCountAndFrames) {
    // This track is not put into a scene, so the TrackPtr has to free it.
    TrackPtr repeat(new_track(track_repeat, {{0, 1}, {100, 2}}));
    // The label is printed as passed, then the count right-aligned in four columns and the frame
    // in eight. The label ends in four spaces and the count adds three more before the 2.
    EXPECT_EQ(captured([&] { track_dump(repeat.get(), "  roll keys:    ", 0); }),
              "  roll keys:       2, frames: 100.000, flags: repeat\n"
              "    frame:     0.000  || value:     1.000\n"
              "    frame:   100.000  || value:     2.000\n");
    TrackPtr loop(new_track(track_loop, {{1234.5f, 1}}));
    // 1234.500 fills all eight columns, so no space remains after "frames:". The key line has ten
    // columns and keeps two spaces.
    EXPECT_EQ(captured([&] { track_dump(loop.get(), "x", 0); }),
              "x   1, frames:1234.500, flags: loop\n"
              "    frame:  1234.500  || value:     1.000\n");
    // A null track prints nothing at all, not even its label; this lets callers pass empty slots
    // without a test.
    EXPECT_EQ(captured([] { track_dump(nullptr, "x", 1); }), "");
}

// A map file name prints as held, even when empty; only a missing one prints
// as absent.
TEST_F(DumpTest, MapFileNamePrintsAsHeld) {
    // An array and not a literal, because the file name member is a pointer to non-const char.
    char empty[] = "";
    MaterialMap map{};
    // Returns the map's text up to its flags line, that is the title and the file name. The lambda
    // reads map by reference, so each call sees the name set just before it. If the flags line
    // were absent, find would give npos and the whole text would be compared and shown.
    auto filename_line = [&] {
        std::string text = captured([&] { map_dump(&map, "texture:\n"); });
        return text.substr(0, text.find("    flags:"));
    };
    EXPECT_EQ(filename_line(), "  texture:\n    filename:  (none)\n");
    map.filename = empty;
    // The two spaces before the line end are the label's padding with no characters after it.
    EXPECT_EQ(filename_line(), "  texture:\n    filename:  \n");
}

// Not even the search cursors that evaluation leaves in the tracks move.
TEST_F(DumpTest, DumpsChangeNothing) {
    build_world();
    build_keyframer();
    scene_->frame = 60;
    // Evaluates the tracks first, so the cursors hold places left by a real search. The update
    // also runs over the ambient node without a record and the node of unknown type 128, and has
    // to return err_ok with them present.
    ASSERT_EQ(scene_update(), err_ok);
    // Pairs each track with its cursor before the dumps; the tracks stay where they are, so the
    // pointers remain valid for the comparison.
    std::vector<std::pair<Track*, Key*>> cursors;
    for (TrackNode* n = scene_->keyframer; n; n = n->next)
        for (int32_t s = 0; s < scene_track_slots(n->type); ++s)
            if (Track* t = n->tracks[s]) cursors.push_back({t, t->last});
    // Taken after the update, which itself writes into the object. The copy is shallow: vertices
    // and faces are compared as addresses, not by content.
    const Object before = *box_;
    // Captured just to keep the text out of the test's output; the result is not needed.
    captured(scene_dump_world);
    captured(scene_dump_keyframer);
    for (const auto& [track, cursor] : cursors) EXPECT_EQ(track->last, cursor);
    EXPECT_EQ(std::memcmp(&before, box_, sizeof before), 0);
}

}  // namespace
}  // namespace scene_test
