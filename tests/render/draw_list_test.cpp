// Drawing the scene's faces: near-plane cases, projection, texture coordinates,
// which objects are listed, the depth order and the list's capacity.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>

#include "tests/render/scene_fixture.h"

namespace {

using render_test::Corner;
using render_test::plain_texture;
using render_test::Tri;

// Expected pictures come from the fillers themselves: filled draws screen triangles given by hand,
// and draw_face must produce the same bytes. This separates cutting and projection from the fill
// rules, which have their own tests.
class DrawList : public render_test::SceneFixture {
protected:
    // The pixels of these screen triangles filled with `texture`.
    std::vector<uint8_t> filled(const std::vector<std::array<ScreenVertex, 3>>& tris,
                                const Texture& texture) {
        clear();
        for (const auto& t : tris) fill_textured_triangle(t[0], t[1], t[2], texture);
        auto result = pixels();
        clear();
        return result;
    }
};

ScreenVertex at(int32_t x, int32_t y) { return {x, y, 0, 0, 0, 0}; }

// Depth 10 is the plane. For two corners beyond, N1 = (0, 16, 10) goes to x = 160, y = 100 - 160 =
// -60, and N2 goes to x = 160 + 66.7 and y = 100 - 133.3, truncated to 226 and -33. A face that
// touches the plane in one point with the rest nearer draws nothing.
TEST_F(DrawList, FacesAreCutAtTheNearPlane) {
    // px = py = 100: (x, y, z) goes to (160 + 100 x / z, 100 - 100 y / z).
    struct Case {
        const char* what;
        Tri face;
        std::vector<std::array<ScreenVertex, 3>> expected;
    };
    const Case cases[] = {
        {"wholly beyond",
         {{0, 0, 30}, {20, 0, 20}, {0, 20, 40}},
         {{at(160, 100), at(260, 100), at(160, 50)}}},
        // N1 = (0, 16, 10) on V1-V3 and N2 = (6.67, 13.33, 10) on V2-V3.
        {"two corners beyond",
         {{0, 20, 5}, {0, 0, 30}, {20, 0, 20}},
         {{at(160, 100), at(160, -60), at(260, 100)}, {at(226, -33), at(160, -60), at(260, 100)}}},
        // N1 = (16, 0, 10) on V1-V2 and N2 = (0, 16, 10) on V1-V3.
        {"one corner beyond",
         {{20, 0, 5}, {0, 20, 5}, {0, 0, 30}},
         {{at(160, 100), at(320, 100), at(160, -60)}}},
        // The second clip has nothing to cut: both its corners lie on the plane.
        {"two corners on the plane",
         {{0, 0, 30}, {20, 0, 10}, {0, 20, 10}},
         {{at(160, 100), at(360, 100), at(160, -100)}}},
        {"farthest corner on the plane", {{0, 0, 10}, {20, 0, 5}, {0, 20, 5}}, {}},
        {"wholly nearer", {{0, 0, 9}, {20, 0, 5}, {0, 20, 1}}, {}},
        {"behind the camera", {{0, 0, -30}, {20, 0, -20}, {0, 20, -5}}, {}},
    };
    texture_bank[ground_slot] = plain_texture(7);
    for (const Case& c : cases) {
        const auto expected = filled(c.expected, texture_bank[ground_slot]);
        // The corners are sorted by depth first, so their order does not matter.
        std::array<Corner, 3> corners = {c.face.a, c.face.b, c.face.c};
        std::array<int, 3> order = {0, 1, 2};
        // next_permutation visits all six orders because the array starts sorted, and returns
        // false after the last.
        do {
            Object* object =
                add_object("Face", {{corners[order[0]], corners[order[1]], corners[order[2]]}});
            draw_face(object, 0);
            EXPECT_EQ(pixels(), expected) << c.what << " " << order[0] << order[1] << order[2];
            clear();
        } while (std::next_permutation(order.begin(), order.end()));
    }
    EXPECT_TRUE(guards_intact());
}

TEST_F(DrawList, ClipMeetsThePlaneWithUnwrappedCoordinates) {
    // The cut lies (30 - 10) / (30 - 5) = 0.8 of the way to the second corner: x = 8, y = 16, u =
    // 2.0, v = 1.6. Wrapping waits until project_vertex, where 2.0 becomes 1.0, or 16384 units.
    const WorkingVertex n = clip_to_near_plane({0, 0, 30, 0, 0}, {10, 20, 5, 2.5f, 2});
    EXPECT_FLOAT_EQ(n.x, 8);
    EXPECT_FLOAT_EQ(n.y, 16);
    EXPECT_EQ(n.z, 10.0f);
    EXPECT_FLOAT_EQ(n.u, 2.0f);  // 0.5 had the corner been wrapped first
    EXPECT_FLOAT_EQ(n.v, 1.6f);
    EXPECT_EQ(project_vertex(n, camera).u, 16384);

    const WorkingVertex on{3, 4, 10, 0.25f, 0.5f};
    // Both corners have the plane's depth, so the depth difference is zero; the first corner must
    // come back unchanged rather than through a division by it.
    const WorkingVertex same = clip_to_near_plane(on, {7, 8, 10, 1, 1});
    EXPECT_EQ(same.x, 3);
    EXPECT_EQ(same.y, 4);
    EXPECT_EQ(same.u, 0.25f);
}

TEST_F(DrawList, ProjectionTruncatesTowardZero) {
    struct Case {
        WorkingVertex v;
        int32_t x, y;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // x = 160 - 160.6 = -0.6 becomes 0, where rounding down would give -1. Values too large for
    // int32_t and NaN have set results here, because a plain C++ cast of them is undefined.
    const Case cases[] = {
        {{-16.06f, 0, 10, 0, 0}, 0, 100},  // x: -0.6
        {{0, 10.06f, 10, 0, 0}, 160, 0},   // y: -0.6
        {{15.99f, -0.99f, 10, 0, 0}, 319, 109},
        {{-20, 30, 20, 0, 0}, 60, -50},
        {{1e30f, -1e30f, 10, 0, 0}, INT32_MAX, INT32_MAX},  // saturates
        {{-1e30f, 1e30f, 10, 0, 0}, INT32_MIN, INT32_MIN},
        {{nan, nan, 10, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const ScreenVertex s = project_vertex(c.v, camera);
        EXPECT_EQ(s.x, c.x) << c.v.x;
        EXPECT_EQ(s.y, c.y) << c.v.y;
    }
}

TEST_F(DrawList, TextureCoordinatesAreBroughtIntoTheFirstRepeat) {
    struct Case {
        float c, wrapped;
        int32_t units;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // A whole texture is 16384 units, so 0.5 gives 8192. Positive whole numbers go to 1.0 and not
    // 0.0, which keeps a corner at the texture's far edge there; zero and negative whole numbers
    // give 0.0. Infinity and NaN give 0.0 as well.
    const Case cases[] = {
        {2.5f, 0.5f, 8192},
        {-0.25f, 0.75f, 12288},
        {1.0f, 1.0f, 16384},
        {0.0f, 0.0f, 0},
        {3.0f, 1.0f, 16384},
        {-1.0f, 0.0f, 0},
        {-2.75f, 0.25f, 4096},
        {1e9f, 1.0f, 16384},
        {-1e9f, 0.0f, 0},
        {inf, 0.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrap_texture_coordinate(c.c), c.wrapped) << c.c;
        const ScreenVertex s = project_vertex({0, 0, 20, c.c, c.c}, camera);
        EXPECT_EQ(s.u, c.units) << c.c;
        EXPECT_EQ(s.v, c.units) << c.c;
    }
}

TEST_F(DrawList, HiddenObjectsAreNotListedButTheGroundIsAlwaysDrawn) {
    const Tri left{{-10, -10, 20}, {-1, -10, 20}, {-10, 10, 20}};
    const Tri right{{1, -10, 20}, {10, -10, 20}, {1, 10, 20}};
    Object* ground = add_object("Box01", {left}, object_hidden | object_display_hidden);
    add_object("Hidden", {right}, object_hidden);
    add_object("Gone", {right, right}, object_display_hidden);
    build_draw_list();
    // last is the index of the final entry, so -1 means an empty list. Either flag alone is enough
    // to keep an object out, as Hidden and Gone show.
    EXPECT_EQ(draw_list.last, -1);

    Object* shown = add_object("Shown", {right, right, right});
    build_draw_list();
    ASSERT_EQ(draw_list.last, 2);
    for (int n = 0; n <= draw_list.last; ++n) EXPECT_EQ(draw_list.entries[n].object, shown);

    set_texture_slot(ground, 3);
    texture_bank[3] = plain_texture(30);
    draw_ground();
    EXPECT_EQ(frame()[100 * screen_width + 115], 30);  // (-4.5, 0, 20) lies on the ground
    EXPECT_EQ(frame()[100 * screen_width + 170], background);
}

TEST_F(DrawList, FarFacesAreDrawnFirst) {
    const Tri near_face{{-10, -10, 20}, {10, -10, 20}, {-10, 10, 20}};
    const Tri far_face{{-40, -40, 40}, {40, -40, 40}, {-40, 40, 40}};
    Object* near_object = add_object("Near", {near_face});
    Object* far_object = add_object("Far", {far_face});
    set_texture_slot(near_object, 1);
    set_texture_slot(far_object, 2);
    texture_bank[1] = plain_texture(11);
    texture_bank[2] = plain_texture(22);
    // The depths of the first two corners add to 40 for Near and 80 for Far. The list is in
    // ascending key order, so drawing has to run from its end; with no depth test in the fillers,
    // the face drawn last owns pixel (120, 120), which both cover.
    build_draw_list();
    draw_sorted_faces();
    EXPECT_EQ(frame()[120 * screen_width + 120], 11);
    long far_pixels = std::count(frame(), frame() + screen_bytes, uint8_t(22));
    EXPECT_GT(far_pixels, 0);
}

TEST_F(DrawList, EqualKeysComeOutAsThePartitioningLeavesThem) {
    // Depth sums 3.2, 1.5, 3.9, 2.0, 3.0: keys offset + 3, 1, 3, 2, 3. Traced
    // through the sort by hand, faces 4, 0 and 2 of equal key end in that order.
    std::vector<Tri> faces;
    for (float sum : {3.2f, 1.5f, 3.9f, 2.0f, 3.0f})
        faces.push_back({{0, 0, sum}, {0, 0, 0}, {0, 0, 0}});
    add_object("Keys", faces);
    build_draw_list();
    ASSERT_EQ(draw_list.last, 4);
    // A stable sort would give 0, 2, 4 for the equal keys, so replacing the sort can change which
    // face ends on top.
    const int32_t order[] = {1, 3, 4, 0, 2};
    const int32_t keys[] = {1, 2, 3, 3, 3};
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(draw_list.entries[n].face, order[n]) << n;
        EXPECT_EQ(draw_list.keys[n], 16777216 + keys[n]) << n;
    }
}

TEST_F(DrawList, DepthKeysTruncateTheOffsetSum) {
    struct Case {
        float z1, z2;
        int32_t key;
    };
    // The sum needs more than float precision: above 16777216 a float steps by 2, and 16777215.5
    // would round to 16777216 instead of truncating to 16777215. A sum of -0.5 gives 0 and -1.5
    // gives -1, toward zero, and sums outside int32_t saturate.
    const Case cases[] = {
        {-0.5f, 0, 16777215},      {2.9f, 0, 16777218},   {-16777216.0f, -0.5f, 0},
        {-16777216.0f, -1.5f, -1}, {1e30f, 0, INT32_MAX}, {-1e30f, 0, INT32_MIN},
    };
    for (const Case& c : cases) {
        scene_free_world(scene);
        add_object("Key", {{{0, 0, c.z1}, {0, 0, c.z2}, {0, 0, 0}}});
        build_draw_list();
        ASSERT_EQ(draw_list.last, 0);
        EXPECT_EQ(draw_list.keys[0], c.key) << c.z1 << " " << c.z2;
    }
}

TEST_F(DrawList, FacesBeyondTheCapacityAreLeftOut) {
    const Tri face{{0, 0, 20}, {1, 0, 20}, {0, 1, 20}};
    Object* big = add_object("Big", std::vector<Tri>(draw_list_capacity + 5, face));
    add_object("Small", {face, face, face});
    build_draw_list();
    ASSERT_EQ(draw_list.last, draw_list_capacity - 1);
    std::set<int32_t> listed;
    for (int n = 0; n <= draw_list.last; ++n) {
        ASSERT_EQ(draw_list.entries[n].object, big);
        listed.insert(draw_list.entries[n].face);
    }
    // As many distinct faces as entries means none is listed twice, and with the highest index
    // checked below these are the first draw_list_capacity faces. The five left over and all of
    // Small are dropped.
    EXPECT_EQ(listed.size(), size_t(draw_list_capacity));
    EXPECT_EQ(*listed.rbegin(), draw_list_capacity - 1);
}

TEST_F(DrawList, NothingIsDrawnWithoutACamera) {
    add_object("Box01", {{{-10, -10, 20}, {10, -10, 20}, {-10, 10, 20}}});
    add_object("Shown", {{{-10, -10, 20}, {10, -10, 20}, {-10, 10, 20}}});
    // Both faces would be visible with a camera. The three calls below have to cope with the null
    // pointer themselves, since the projection values are read through it.
    active_camera = nullptr;
    draw_ground();
    build_draw_list();
    draw_sorted_faces();
    EXPECT_EQ(written_count(), 0);
}

}  // namespace
