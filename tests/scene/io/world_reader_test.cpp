// The 3DS reader's world half: what each chunk makes of its data, and the
// malformed files it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scene/world_records.h"
#include "tests/scene/io/raw_files.h"
#include "tests/scene/io/scene_files.h"

namespace scene_io_test {
namespace {

using writer3ds::Vec3;

// Each test builds a 3DS file in memory, and load() writes it to disk, reads it into scene_ and
// makes that scene current. find() then looks records up by name in the current scene, so it is
// only useful after a load(). One test may load many files in turn, each load replacing the world
// before it.
class WorldReader : public testing::Test {
protected:
    void SetUp() override { scene_init(0); }
    void TearDown() override { scene_done(); }

    // Returns the reader's own error code. The scene is made current after a failed load too, so a
    // test can go on to look at what the failure left behind.
    int load(const std::vector<uint8_t>& bytes) {
        // The counter gives each load of one test its own file name. It starts again with each
        // test, because gtest builds a new fixture object for every test.
        std::string path = write_temp("world_" + std::to_string(++count_) + ".3ds", bytes);
        // A load clears the scene without freeing what it held.
        scene_free_world(scene_.scene);
        int err = scene_load_world(path.c_str(), scene_.scene);
        // scene_find_by_name takes no scene, so find() depends on this call having chosen the one
        // just loaded.
        scene_set_current(scene_.scene);
        return err;
    }
    // The cast is unchecked: the caller must ask for the type that the named record really has. An
    // Object requested under a camera's name would read the wrong memory.
    template <typename T>
    T* find(const char* name) {
        // The answer rests on this pointer alone and not on a return code, so it has to start as
        // null for a missing name to come back as null.
        WorldNode* node = nullptr;
        scene_find_by_name(name, &node);
        return node ? static_cast<T*>(node->record) : nullptr;
    }

    // As a member it is constructed before SetUp runs scene_init and destroyed after TearDown runs
    // scene_done.
    OwnedScene scene_;
    int count_ = 0;
};

// Three vertices, so the valid face indices for a mesh built from it are 0 to 2. Several malformed
// cases rely on that count.
const std::vector<Vec3> triangle = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

TEST_F(WorldReader, VersionByteAndShortFiles) {
    std::vector<uint8_t> empty = raw_file({});
    EXPECT_EQ(load(empty), err_ok);
    std::vector<uint8_t> old = empty;
    // Offset 28 is the first data byte of the mesh version chunk. The file is otherwise the one
    // that just loaded, so the changed byte alone causes err_badver.
    old[28] = 1;
    EXPECT_EQ(load(old), err_badver);
    // 28 bytes end at offset 27, just before the version byte. The missing byte counts as a
    // damaged file and not as a wrong version.
    EXPECT_EQ(load(std::vector<uint8_t>(empty.begin(), empty.begin() + 28)), err_badfile);
    // Cut inside the mesh version chunk, whose first byte is all the check needs.
    EXPECT_EQ(load(std::vector<uint8_t>(empty.begin(), empty.begin() + 29)), err_ok);
}

// A file cut inside a trailing chunk that the world reader does not know
// still loads: the walk passes the end of the file and stops there.
TEST_F(WorldReader, FileCutInsideTrailingUnlistedChunk) {
    std::vector<uint8_t> bytes = raw_file(
        [](ChunkWriter& w) {
            raw_mesh(w, "Tri", triangle, {{0, 1, 2, 0}});
        },
        [](ChunkWriter& w) {
            chunk(w, chunk3ds::kf_header, [](ChunkWriter& c) {
                // 40 data bytes are more than the 20 cut off below, so the cut falls inside this
                // chunk and the mesh before it stays whole.
                for (int i = 0; i < 40; ++i) c.u8(0);
            });
        });
    bytes.resize(bytes.size() - 20);
    ASSERT_EQ(load(bytes), err_ok);
    EXPECT_NE(find<Object>("Tri"), nullptr);
}

// A vertex is first expressed in the mesh's own frame, by subtracting the origin and measuring
// along each axis, and then its y and z are swapped. For Turned, (5,4,6) less (5,0,0) is (0,4,6).
// Along (0,2,0) that gives 8/4 = 2, along (-2,0,0) 0, along (0,0,2) 12/4 = 3. The file coordinates
// (2,0,3) become (2,3,0).
TEST_F(WorldReader, VerticesGetTheEngineAxesAndTheMeshFrame) {
    struct Case {
        const char* name;
        Vec3 x_axis, y_axis, z_axis, origin;
        Vec3 vertex;
        // Given in engine axes, so y and z are already exchanged: the unmoved vertex (1,2,3) is
        // expected as (1,3,2).
        Vector expected;
    };
    const Case cases[] = {
        {"Identity", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {1, 2, 3}, {1, 3, 2}},
        {"Moved", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {1, 2, 3}, {0, 2, 1}},
        // An axis of length zero: the vertices are only moved.
        {"Flat", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 1, 1}, {1, 2, 3}, {0, 2, 1}},
        // Turned a quarter about z and twice the size: file x along world y.
        {"Turned", {0, 2, 0}, {-2, 0, 0}, {0, 0, 2}, {5, 0, 0}, {5, 4, 6}, {2, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load(raw_file([&](ChunkWriter& w) {
                      raw_mesh(w, c.name, {c.vertex}, {}, [&](ChunkWriter& m) {
                          chunk(m, chunk3ds::mesh_matrix, [&](ChunkWriter& d) {
                              // The chunk holds twelve floats, the three axes followed by the
                              // origin. Another order would give the reader a different frame.
                              for (const Vec3& v : {c.x_axis, c.y_axis, c.z_axis, c.origin})
                                  d.vec(v);
                          });
                      });
                  })),
                  err_ok);
        Object* o = find<Object>(c.name);
        ASSERT_NE(o, nullptr);
        EXPECT_FLOAT_EQ(o->vertices[0].pos.x, c.expected.x);
        EXPECT_FLOAT_EQ(o->vertices[0].pos.y, c.expected.y);
        EXPECT_FLOAT_EQ(o->vertices[0].pos.z, c.expected.z);
    }
}

// Of the file's face flags only bits 3 and 4 survive, moved down to bits 0 and 1. So 0x8 becomes
// 1, 0x10 becomes 2, 0x7 becomes 0 and 0xFFFF becomes 3.
TEST_F(WorldReader, FacesKeepOnlyTheWrapFlagsAndTheirGroupsMaterial) {
    ASSERT_EQ(load(raw_file([](ChunkWriter& w) {
                  raw_material(w, "Paint");
                  raw_mesh(w, "Quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                           {{0, 1, 2, 0xFFFF}, {0, 2, 3, 0x7}, {1, 2, 3, 0x8}, {3, 2, 1, 0x10}}, {},
                           [](ChunkWriter& f) {
                               // Faces 1 and 3 are listed and faces 0 and 2 are not, so the mesh
                               // holds both assigned and unassigned faces.
                               face_group(f, "Paint", {1, 3});
                           });
              })),
              err_ok);
    Object* o = find<Object>("Quad");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->num_faces, 4);
    const int flags[] = {3, 0, 1, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(o->faces[i].flags, flags[i]) << i;
    auto* paint = find<Material>("Paint");
    // Paint comes first in the file, so its id is 0 as well. Only the null mat pointer tells a
    // face without a material from one that uses Paint.
    EXPECT_EQ(o->faces[0].material, 0);
    EXPECT_EQ(o->faces[0].mat, nullptr);
    EXPECT_EQ(o->faces[1].mat, paint);
    EXPECT_EQ(o->faces[1].material, paint->id);
    EXPECT_EQ(o->faces[2].c, 3);
    // A face keeps each corner both as an index and as a pointer into the object's own vertex
    // array, and the two must agree. Moving the array would leave the pointers stale.
    EXPECT_EQ(o->faces[2].pc, &o->vertices[3]);
}

// A quad of two faces with a smoothing list of `masks` (as many as given)
// inside its face list.
std::vector<uint8_t> smoothed_quad(const std::vector<uint32_t>& masks, bool twice = false) {
    return raw_file([=](ChunkWriter& w) {
        raw_mesh(w, "Quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                 {{0, 1, 2, 0}, {0, 2, 3, 0}}, {}, [=](ChunkWriter& f) {
                     // The second list has 1 added to each mask, so {1, 2} is followed by {2, 3}
                     // and the test can tell which of them was kept.
                     for (int n = 0; n < (twice ? 2 : 1); ++n)
                         chunk(f, chunk3ds::smoothing, [&](ChunkWriter& c) {
                             for (uint32_t m : masks) c.u32(m + n);
                         });
                 });
        // Where no mesh is current, the list has nothing to belong to.
        chunk(w, chunk3ds::smoothing, [](ChunkWriter& c) { c.u32(7); });
    });
}

// A list is used when it has at least one mask for each face, and extra masks are ignored. With
// two faces, {4, 8, 16} gives 4 and 8, while {4} gives no masks at all.
TEST_F(WorldReader, SmoothingListsGiveEachFaceItsMask) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint32_t> expected;  // empty: no masks
    } cases[] = {
        {"one per face", smoothed_quad({0x80000001u, 0}), {0x80000001u, 0}},
        {"more than the faces", smoothed_quad({4, 8, 16}), {4, 8}},
        // A list that misses faces is passed over, as every list once was.
        {"fewer than the faces", smoothed_quad({4}), {}},
        {"a second list replaces the first", smoothed_quad({1, 2}, true), {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load(c.file), err_ok);
        Object* o = find<Object>("Quad");
        ASSERT_NE(o, nullptr);
        // A mesh without a usable list has a null pointer, not an array of zeros. A zero mask is a
        // real value, as the second face of the first case shows.
        if (c.expected.empty()) {
            EXPECT_EQ(o->smoothing, nullptr);
            continue;
        }
        ASSERT_NE(o->smoothing, nullptr);
        // The array has no count of its own: its length is the number of faces, which is two here.
        EXPECT_EQ(std::vector<uint32_t>(o->smoothing, o->smoothing + 2), c.expected);
    }
}

// The native format does not hold the groups: a scene with them saves the
// bytes it saved before they were read, and loads back without them.
TEST_F(WorldReader, NativeFilesKeepTheirBytesWithoutTheGroups) {
    ASSERT_EQ(load(smoothed_quad({1, 2})), err_ok);
    ASSERT_NE(find<Object>("Quad")->smoothing, nullptr);
    // This save has to come before the next load(), which frees the world that holds the masks.
    std::string with = (temp_dir() / "with_groups.vrn").string();
    ASSERT_EQ(scene_save(with.c_str(), scene_.scene), err_ok);
    // Same mesh, same name and same faces, with only the masks missing, so any difference between
    // the two saved files could come only from them.
    ASSERT_EQ(load(smoothed_quad({})), err_ok);
    ASSERT_EQ(find<Object>("Quad")->smoothing, nullptr);
    std::string without = (temp_dir() / "without_groups.vrn").string();
    ASSERT_EQ(scene_save(without.c_str(), scene_.scene), err_ok);
    EXPECT_EQ(read_bytes(with), read_bytes(without));

    // load() always writes a new 3DS file from bytes, so the saved native file goes through the
    // same three steps by hand: free, load, make current.
    scene_free_world(scene_.scene);
    ASSERT_EQ(scene_load_world(with.c_str(), scene_.scene), err_ok);
    scene_set_current(scene_.scene);
    ASSERT_NE(find<Object>("Quad"), nullptr);
    EXPECT_EQ(find<Object>("Quad")->smoothing, nullptr);
}

// Ids count materials, meshes, cameras and lights together in file order.
// A face group finds its material even when a mesh of that name comes first.
TEST_F(WorldReader, IdsInFileOrderAndGroupsBindMaterials) {
    ASSERT_EQ(load(raw_file([](ChunkWriter& w) {
                  raw_mesh(w, "Steel", triangle, {{0, 1, 2, 0}});
                  raw_material(w, "Steel");
                  raw_mesh(w, "Tri", triangle, {{0, 1, 2, 0}}, {},
                           [](ChunkWriter& f) { face_group(f, "Steel", {0}); });
                  // A named object begins with its name and holds its sub-chunks after it, so the
                  // chunk is opened and closed by hand around both.
                  w.begin(chunk3ds::named_object);
                  w.str("Cam");
                  chunk(w, chunk3ds::camera, [](ChunkWriter& c) {
                      for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 50.f}) c.f32(f);
                  });
                  w.end();
              })),
              err_ok);
    std::vector<int32_t> ids;
    // The world list is in file order too, so walking it from the head must give rising ids
    // without gaps.
    for (WorldNode* n = scene_.scene->world; n; n = n->next)
        ids.push_back(world_record_header(n).id);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3}));
    Object* tri = find<Object>("Tri");
    // Mesh and material share the name Steel, so a search by name could give either. The material
    // is taken by its place instead, as the second node of the list.
    auto* steel = static_cast<Material*>(scene_.scene->world->next->record);
    EXPECT_EQ(tri->faces[0].mat, steel);
    // The face stores the id counted over all kinds of record, which is 1, and not the material's
    // position among the materials, which would be 0.
    EXPECT_EQ(tri->faces[0].material, 1);
}

// Groups are bound while the mesh is being read, so a material has to stand in the file before the
// meshes that use it. The code returned is err_internal, not the err_badfile of the damaged files.
TEST_F(WorldReader, MaterialDefinedAfterItsMeshFailsTheLoad) {
    EXPECT_EQ(load(raw_file([](ChunkWriter& w) {
                  raw_mesh(w, "Tri", triangle, {{0, 1, 2, 0}}, {},
                           [](ChunkWriter& f) { face_group(f, "Late", {0}); });
                  raw_material(w, "Late");
              })),
              err_internal);
    // The mesh came before the failure, yet no part of the world is left in the scene.
    EXPECT_EQ(scene_.scene->world, nullptr);
}

void camera_chunk(ChunkWriter& w, const char* name, float lens) {
    w.begin(chunk3ds::named_object);
    w.str(name);
    chunk(w, chunk3ds::camera, [&](ChunkWriter& c) {
        // The order in the file is position, target, roll and then the lens, eight floats in all.
        for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 12.5f}) c.f32(f);
        c.f32(lens);
    });
    w.end();
}

// Table and formula differ for most of the standard lenses, so a missed table entry shows: a lens
// of 50 must give 46, where 2400 / 50 would be 48. The 200 lens gives 12 either way.
TEST_F(WorldReader, CamerasTakeTheirFieldOfViewFromTheLens) {
    struct Case {
        float lens, fov;
    };
    // The standard lenses by table, any other as 2400 / lens.
    const Case cases[] = {{15, 115}, {20, 94.28571f}, {28, 76.36364f}, {50, 46},
                          {200, 12}, {48, 50},        {100, 24}};
    ASSERT_EQ(load(raw_file([&](ChunkWriter& w) {
                  // The lens number makes each camera's name unique, such as Lens48. The lookup
                  // below builds the same name again, so the lenses must stay distinct whole
                  // numbers.
                  for (const Case& c : cases)
                      camera_chunk(w, ("Lens" + std::to_string(int(c.lens))).c_str(), c.lens);
              })),
              err_ok);
    for (const Case& c : cases) {
        auto* cam = find<Camera>(("Lens" + std::to_string(int(c.lens))).c_str());
        ASSERT_NE(cam, nullptr);
        EXPECT_FLOAT_EQ(cam->fov, c.fov) << c.lens;
        EXPECT_EQ(cam->roll, 12.5f);
        // Positions and targets go through the same axis swap as vertices: (1,2,3) in the file
        // arrives with y = 3 and z = 2.
        EXPECT_EQ(cam->position.y, 3);
        EXPECT_EQ(cam->position.z, 2);
        EXPECT_EQ(cam->target.y, 6);
        // The value must be -1 and not 0, because 0 is the id of the first record in the scene.
        EXPECT_EQ(cam->parent1, -1);
        EXPECT_EQ(cam->parent2, -1);
    }
}

// A light is an omni light until a spotlight sub-chunk turns it into a spot. Both lights share the
// same position and colour, so that sub-chunk is all that sets them apart.
TEST_F(WorldReader, OmniAndSpotLights) {
    ASSERT_EQ(load(raw_file([](ChunkWriter& w) {
                  for (bool spot : {false, true}) {
                      w.begin(chunk3ds::named_object);
                      w.str(spot ? "Spot" : "Omni");
                      chunk(w, chunk3ds::light, [&](ChunkWriter& l) {
                          l.vec({1, 2, 3});
                          chunk(l, chunk3ds::color_f, [](ChunkWriter& c) {
                              // Quarters are exact in binary floating point, which lets the checks
                              // below compare colours with plain equality.
                              c.f32(0.25f);
                              c.f32(0.5f);
                              c.f32(0.75f);
                          });
                          if (spot)
                              chunk(l, chunk3ds::spotlight, [](ChunkWriter& s) {
                                  // The spotlight data is the target, then the hotspot, then the
                                  // falloff. The target is swapped into engine axes like the
                                  // position, so (4,5,6) is read back as (4,6,5).
                                  s.vec({4, 5, 6});
                                  s.f32(20);
                                  s.f32(40);
                              });
                      });
                      w.end();
                  }
              })),
              err_ok);
    auto* omni = find<Light>("Omni");
    auto* spot = find<Light>("Spot");
    ASSERT_TRUE(omni && spot);
    EXPECT_EQ(omni->kind, light_omni);
    EXPECT_EQ(omni->position.y, 3);
    EXPECT_EQ(omni->color.g, 0.5f);
    EXPECT_EQ(spot->kind, light_spot);
    EXPECT_EQ(spot->target.x, 4);
    EXPECT_EQ(spot->target.y, 6);
    EXPECT_EQ(spot->target.z, 5);
    EXPECT_EQ(spot->hotspot, 20);
    EXPECT_EQ(spot->falloff, 40);
    EXPECT_EQ(spot->color.b, 0.75f);
}

// Writes a percentage in the nested form that the reader expects. It arrives as a fraction, so 30
// is read back as 0.3.
void percent(ChunkWriter& w, uint16_t parent, uint16_t value) {
    chunk(w, parent, [&](ChunkWriter& p) {
        chunk(p, chunk3ds::percent, [&](ChunkWriter& c) { c.u16(value); });
    });
}

// The five placement values run upwards from base: with base 10 the scales are 10 and 11, the
// offsets 12 and 13 and the angle 14. Distinct bases reveal values that land in the wrong field or
// the wrong map.
void map(ChunkWriter& w, uint16_t parent, const char* file, float base) {
    chunk(w, parent, [&](ChunkWriter& m) {
        // This amount must stay apart from the material's own percentages. If it reached the last
        // of them, self_illum would read 1 and not 0.6.
        chunk(m, chunk3ds::percent, [](ChunkWriter& c) { c.u16(100); });
        chunk(m, chunk3ds::map_file, [&](ChunkWriter& c) { c.str(file); });
        chunk(m, chunk3ds::map_tiling, [](ChunkWriter& c) { c.u16(0x0A); });
        uint16_t ids[] = {chunk3ds::map_u_scale, chunk3ds::map_v_scale, chunk3ds::map_u_offset,
                          chunk3ds::map_v_offset, chunk3ds::map_angle};
        for (int i = 0; i < 5; ++i) chunk(m, ids[i], [&](ChunkWriter& c) { c.f32(base + i); });
    });
}

TEST_F(WorldReader, MaterialsReadEveryField) {
    ASSERT_EQ(load(raw_file([](ChunkWriter& w) {
                  // Colours outside a material are read and dropped.
                  chunk(w, chunk3ds::ambient_light, [](ChunkWriter& a) {
                      chunk(a, chunk3ds::color_f, [](ChunkWriter& c) {
                          for (int i = 0; i < 3; ++i) c.f32(1);
                      });
                  });
                  raw_material(w, "All", [](ChunkWriter& m) {
                      chunk(m, chunk3ds::mat_ambient, [](ChunkWriter& a) {
                          chunk(a, chunk3ds::color_24, [](ChunkWriter& c) {
                              // Byte colours are divided by 255, so 255, 51 and 0 become 1, 0.2
                              // and 0.
                              c.u8(255);
                              c.u8(51);
                              c.u8(0);
                          });
                      });
                      chunk(m, chunk3ds::mat_diffuse, [](ChunkWriter& a) {
                          chunk(a, chunk3ds::color_f, [](ChunkWriter& c) {
                              c.f32(0.1f);
                              c.f32(0.2f);
                              c.f32(0.3f);
                          });
                      });
                      chunk(m, chunk3ds::mat_specular, [](ChunkWriter& a) {
                          chunk(a, chunk3ds::color_24, [](ChunkWriter& c) {
                              for (int i = 0; i < 3; ++i) c.u8(102);
                          });
                      });
                      // The order must match the values array in the checks below, because entry i
                      // is written as 10 * (i + 1) percent and expected as 0.1 * (i + 1).
                      const uint16_t percents[] = {
                          chunk3ds::mat_shininess,    chunk3ds::mat_shin_strength,
                          chunk3ds::mat_transparency, chunk3ds::mat_trans_falloff,
                          chunk3ds::mat_refblur,      chunk3ds::mat_self_illum};
                      for (int i = 0; i < 6; ++i)
                          percent(m, percents[i], static_cast<uint16_t>(10 * (i + 1)));
                      chunk(m, chunk3ds::mat_shading, [](ChunkWriter& c) { c.u16(4); });
                      // These chunks carry no data: their mere presence sets a flag.
                      for (uint16_t flag : {chunk3ds::mat_two_sided, chunk3ds::mat_soften,
                                            chunk3ds::mat_wireframe, chunk3ds::mat_additive})
                          chunk(m, flag);
                      map(m, chunk3ds::texture_map, "TEX.GIF", 1);
                      map(m, chunk3ds::bump_map, "BUMP.GIF", 10);
                      map(m, chunk3ds::reflection_map, "REFL.GIF", 20);
                      // A map the reader does not know: its sub-chunks are not seen.
                      map(m, 0xA204, "GLOSS.GIF", 30);
                  });
              })),
              err_ok);
    auto* m = find<Material>("All");
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->ambient.r, 1);
    EXPECT_FLOAT_EQ(m->ambient.g, 0.2f);
    EXPECT_FLOAT_EQ(m->ambient.b, 0);
    EXPECT_FLOAT_EQ(m->diffuse.g, 0.2f);
    EXPECT_FLOAT_EQ(m->specular.r, 0.4f);
    const float* values[] = {&m->shininess,     &m->shin_strength, &m->transparency,
                             &m->trans_falloff, &m->refblur,       &m->self_illum};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(*values[i], 0.1f * (i + 1)) << i;
    EXPECT_EQ(m->shading, 4);
    // 15 is 1 + 2 + 4 + 8, so all four flags are set. The sum does not show which bit belongs to
    // which chunk.
    EXPECT_EQ(m->flags, 15);
    struct Expected {
        const MaterialMap* map;
        const char* file;
        float base;
    };
    // The reflection map was the last known one before the unlisted map with base 30. Finding base
    // 20 here shows that nothing of the unlisted map spilled into it.
    for (const Expected& e : {Expected{&m->texture, "TEX.GIF", 1},
                              {&m->bump, "BUMP.GIF", 10},
                              {&m->reflection, "REFL.GIF", 20}}) {
        ASSERT_NE(e.map->filename, nullptr);
        EXPECT_STREQ(e.map->filename, e.file);
        EXPECT_EQ(e.map->flags, 0x0A);
        EXPECT_EQ(e.map->u_scale, e.base);
        EXPECT_EQ(e.map->v_scale, e.base + 1);
        EXPECT_EQ(e.map->u_offset, e.base + 2);
        EXPECT_EQ(e.map->v_offset, e.base + 3);
        EXPECT_EQ(e.map->angle, e.base + 4);
    }
}

// ---- malformed files ------------------------------------------------------

void bare_chunk(ChunkWriter& w, uint16_t id, uint32_t length) {
    w.u16(id);
    w.u32(length);
}

struct Malformed {
    const char* name;
    // Writes the contents of the editor section, as the first argument of raw_file.
    ChunkFn editor;
    int expected;
};

// gtest finds this by argument lookup, so it must stay in the namespace of Malformed. Without it a
// failure would print the raw bytes of the struct.
void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }

// The extra content goes after the position, which keeps the light itself valid. An empty function
// gives a plain light.
void named_light(ChunkWriter& w, const ChunkFn& inside) {
    w.begin(chunk3ds::named_object);
    w.str("Lamp");
    chunk(w, chunk3ds::light, [&](ChunkWriter& l) {
        l.vec({0, 0, 0});
        if (inside) inside(l);
    });
    w.end();
}

// One character over the limit. The longest name that loads has 63, which with its terminating
// zero fills 64 bytes.
const std::string long_name(64, 'n');

// Each name becomes part of a test name, so it must be unique and made of letters and digits.
// Apart from the planted fault a case should be well formed, or it may be refused for another
// reason.
const Malformed malformed[] = {
    {"NameOf63BytesIsFine", [](ChunkWriter& w) { raw_mesh(w, std::string(63, 'n'), triangle, {}); },
     err_ok},
    {"NameLongerThanTheBuffer", [](ChunkWriter& w) { raw_mesh(w, long_name, triangle, {}); },
     err_badfile},
    {"MaterialNameLongerThanTheBuffer", [](ChunkWriter& w) { raw_material(w, long_name); },
     err_badfile},
    {"FaceIndexPastTheVertices",
     [](ChunkWriter& w) {
         // Index 3 is the first one past the three vertices.
         raw_mesh(w, "T", triangle, {{0, 1, 3, 0}});
     },
     err_badfile},
    {"MappingForMoreVerticesThanThereAre",
     [](ChunkWriter& w) {
         raw_mesh(w, "T", triangle, {}, [](ChunkWriter& m) {
             chunk(m, chunk3ds::mapping, [](ChunkWriter& c) {
                 // The data really covers four vertices, as eight floats, so the only thing wrong
                 // is that the mesh has three.
                 c.u16(4);
                 for (int i = 0; i < 8; ++i) c.f32(0.5f);
             });
         });
     },
     err_badfile},
    {"GroupFaceIndexPastTheFaces",
     [](ChunkWriter& w) {
         // The material exists and comes first, so the refusal is about face 1 of a mesh whose
         // only face is 0, and not about a missing material.
         raw_material(w, "M");
         raw_mesh(w, "T", triangle, {{0, 1, 2, 0}}, {},
                  [](ChunkWriter& f) { face_group(f, "M", {1}); });
     },
     err_badfile},
    {"FaceListBeforeVertexList",
     [](ChunkWriter& w) {
         w.begin(chunk3ds::named_object);
         w.str("T");
         chunk(w, chunk3ds::triangle_mesh, [](ChunkWriter& m) {
             // Index 0 would be valid for the vertex list that follows, so only the order is at
             // fault. Faces can be checked against the vertices only once those are known.
             chunk(m, chunk3ds::face_list, [](ChunkWriter& c) {
                 c.u16(1);
                 for (int i = 0; i < 4; ++i) c.u16(0);
             });
             chunk(m, chunk3ds::vertex_list, [](ChunkWriter& c) {
                 c.u16(1);
                 c.vec({0, 0, 0});
             });
         });
         w.end();
     },
     err_badfile},
    {"SecondVertexList",
     [](ChunkWriter& w) {
         // One vertex could not serve a face that uses indices 0, 1 and 2, so replacing the first
         // list would break the mesh.
         raw_mesh(w, "T", triangle, {{0, 1, 2, 0}}, [](ChunkWriter& m) {
             chunk(m, chunk3ds::vertex_list, [](ChunkWriter& c) {
                 c.u16(1);
                 c.vec({0, 0, 0});
             });
         });
     },
     err_badfile},
    {"VertexListOutsideAMesh",
     [](ChunkWriter& w) {
         chunk(w, chunk3ds::vertex_list, [](ChunkWriter& c) {
             c.u16(1);
             c.vec({0, 0, 0});
         });
     },
     err_badfile},
    {"VertexListInsideALight",
     [](ChunkWriter& w) {
         // An object is current here, but it is a light and has no vertices to fill.
         named_light(w, [](ChunkWriter& l) {
             chunk(l, chunk3ds::vertex_list, [](ChunkWriter& c) {
                 c.u16(1);
                 c.vec({0, 0, 0});
             });
         });
     },
     err_badfile},
    {"SpotlightWithoutALight",
     [](ChunkWriter& w) {
         // Five floats are a complete spotlight record, so the refusal comes from the missing
         // light and not from short data.
         chunk(w, chunk3ds::spotlight, [](ChunkWriter& c) {
             for (int i = 0; i < 5; ++i) c.f32(1);
         });
     },
     err_badfile},
    {"MaterialNameOutsideAMaterial",
     [](ChunkWriter& w) { chunk(w, chunk3ds::material_name, [](ChunkWriter& c) { c.str("M"); }); },
     err_badfile},
    {"MaterialColourInsideALight",
     [](ChunkWriter& w) {
         named_light(w, [](ChunkWriter& l) {
             chunk(l, chunk3ds::mat_ambient, [](ChunkWriter& a) {
                 chunk(a, chunk3ds::color_24, [](ChunkWriter& c) {
                     for (int i = 0; i < 3; ++i) c.u8(1);
                 });
             });
         });
     },
     err_badfile},
    {"ShortLightData",
     [](ChunkWriter& w) { chunk(w, chunk3ds::light, [](ChunkWriter& c) { c.f32(1); }); },
     err_badfile},
    {"VertexCountForgedPastTheChunk",
     [](ChunkWriter& w) {
         w.begin(chunk3ds::named_object);
         w.str("T");
         chunk(w, chunk3ds::triangle_mesh, [](ChunkWriter& m) {
             chunk(m, chunk3ds::vertex_list, [](ChunkWriter& c) {
                 // The count asks for 65535 * 12 = 786420 bytes while the chunk holds the 12 of
                 // one vertex. The count has to be checked against the chunk before it is used.
                 c.u16(65535);
                 c.vec({0, 0, 0});
             });
         });
         w.end();
     },
     err_badfile},
    {"ChunkLengthBelowTheHeader", [](ChunkWriter& w) { bare_chunk(w, 0x1234, 5); }, err_badfile},
    {"ChunkLengthZero", [](ChunkWriter& w) { bare_chunk(w, chunk3ds::material, 0); }, err_badfile},
    {"ChunkLongerThanItsParent",
     [](ChunkWriter& w) {
         // The material ends straight after this header, so a length of 100 reaches beyond its
         // parent.
         raw_material(w, "M", [](ChunkWriter& m) { bare_chunk(m, chunk3ds::mat_shading, 100); });
     },
     err_badfile},
    {"ContainersNestedWithoutEnd",
     [](ChunkWriter& w) {
         // Every chunk is closed, so all the lengths are right and the depth alone is refused. The
         // reader needs such a limit to keep nested input from using up the stack.
         for (int i = 0; i < 200; ++i) w.begin(chunk3ds::main);
         for (int i = 0; i < 200; ++i) w.end();
     },
     err_badfile},
};

class MalformedWorld : public WorldReader, public testing::WithParamInterface<Malformed> {};

TEST_P(MalformedWorld, IsReportedAndFreed) {
    EXPECT_EQ(load(raw_file(GetParam().editor)), GetParam().expected);
    // Some cases fail after records have already been made, such as the material and mesh of the
    // group case, and those must be gone as well.
    if (GetParam().expected != err_ok) {
        EXPECT_EQ(scene_.scene->world, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedWorld, testing::ValuesIn(malformed),
                         [](const testing::TestParamInfo<Malformed>& info) {
                             // Shows each case under its own name in the test list, where gtest
                             // would otherwise number them.
                             return info.param.name;
                         });

}  // namespace
}  // namespace scene_io_test
