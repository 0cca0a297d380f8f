// The scene update: track pass, hierarchy, cameras and the transform pass.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "scene/scene.h"
#include "tests/scene/scene_builders.h"

namespace {

using namespace scene_test;

constexpr float tolerance = 1e-5f;

void expect_vec(const Vector& v, float x, float y, float z, float eps = tolerance) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

class Update : public EngineTest {
protected:
    // Restarts the engine with options, keeping the scene current.
    void options(int32_t opts) {
        scene_init(opts);
        scene_set_current(scene_);
    }
    // A frame range and the current frame.
    void at_frame(float frame) {
        scene_->frame_start = 0;
        scene_->frame_end = 100;
        ASSERT_EQ(scene_set_frame(frame), err_ok);
    }
    Object* add_object(const char* name, int32_t id, const std::vector<Vector>& positions = {}) {
        Object* o = new_object(name, id, positions);
        scene_add_world(world_object, o);
        return o;
    }
};

TEST_F(Update, Camera) {
    struct Case {
        Vector position, target;
        float rows[3][3];
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 10}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{0, 0, 0}, {10, 0, 0}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},  // yaw -90
        // Looking at its own position: no direction, no NaN, no rotation.
        {{3, 4, 5}, {3, 4, 5}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    for (const Case& c : cases) {
        Camera* cam = new_camera("Cam", 0, c.position, c.target);
        camera_update(cam);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(cam->matrix.m[i][j], c.rows[i][j], 1e-6f) << i << j;
        // matrix p = M (p - position): the eye maps to the origin.
        Vector eye;
        mat_mul_point(&cam->matrix, &c.position, &eye);
        expect_vec(eye, 0, 0, 0);
        EXPECT_EQ(cam->persp_x, 160.0f);
        EXPECT_NEAR(cam->persp_y, 133.333333f, 1e-3f);
        std::free(cam->name);
        std::free(cam);
    }
    // Roll turns about the view axis; the third row stays the direction.
    Camera* cam = new_camera("Cam", 0, {0, 0, 0}, {0, 0, 5});
    cam->roll = 90;
    cam->fov = 60;
    camera_update(cam);
    expect_vec({cam->matrix.m[0][0], cam->matrix.m[0][1], cam->matrix.m[0][2]}, 0, -1, 0, 1e-6f);
    expect_vec({cam->matrix.m[2][0], cam->matrix.m[2][1], cam->matrix.m[2][2]}, 0, 0, 1, 1e-6f);
    EXPECT_NEAR(cam->persp_x, 160 / std::tan(30 * 3.14159265f / 180), 1e-3f);
    std::free(cam->name);
    std::free(cam);
}

TEST_F(Update, TracksWriteRecordsAndObjectMatrix) {
    Camera* cam = new_camera("Cam", 0, {0, 0, 0}, {0, 0, 1});
    scene_add_world(world_camera, cam);
    Light* spot = new_light("Spot", 1, light_spot, {0, 0, 0});
    scene_add_world(world_light, spot);
    auto* ambient = new_record<Ambient>();
    scene_add_world(world_ambient, ambient);
    Object* box = add_object("Box", 3);
    Object* still = add_object("Still", 4);
    still->translate = {1, 2, 3};
    still->scale = {2, 2, 2};
    quat_from_axis_angle(3.14159265f / 2, 0, 0, 1, &still->rotate);

    add_node(node_camera, 0, -1, cam);
    add_node(node_camera_target, 1, -1, cam);
    add_node(node_spotlight, 2, -1, spot);
    add_node(node_light_target, 3, -1, spot);
    add_node(node_ambient, 4, -1, ambient);
    add_node(node_object, 5, -1, box);
    add_node(node_object, 6, -1, still);     // no tracks at all
    add_node(node_ambient, 7, -1, nullptr);  // an ambient node without a record
    scene_set_track(kind_position, 0, new_track(0, {{0, 1, 2, 3}}));
    scene_set_track(kind_fov, 0, new_track(0, {{0, 45}}));
    scene_set_track(kind_roll, 0, new_track(0, {{0, 10}}));
    scene_set_track(kind_position, 1, new_track(0, {{0, 4, 5, 6}}));
    scene_set_track(kind_position, 2, new_track(0, {{0, 7, 8, 9}}));
    scene_set_track(kind_color, 2, new_track(0, {{0, 0.1f, 0.2f, 0.3f}}));
    scene_set_track(kind_roll, 2, new_track(0, {{0, 15}}));
    scene_set_track(kind_position, 3, new_track(0, {{0, -1, -2, -3}}));
    scene_set_track(kind_color, 4, new_track(0, {{0, 0.5f, 0.6f, 0.7f}}));
    scene_set_track(kind_position, 5, new_track(0, {{0, 10, 20, 30}}));
    scene_set_track(kind_scale, 5, new_track(0, {{0, 1, 2, 3}}));
    scene_set_track(kind_rotation, 5, new_rotation_track(0, {{0, 3.14159265f / 2, 1, 0, 0}}));
    scene_set_track(kind_hide, 5, new_int_track(0, {{0, 1}}));
    scene_set_track(kind_morph, 5, new_int_track(0, {{0, 4}}));
    at_frame(0);
    ASSERT_EQ(scene_update(), err_ok);

    expect_vec(cam->position, 1, 2, 3);
    expect_vec(cam->target, 4, 5, 6);
    EXPECT_EQ(cam->fov, 45);
    EXPECT_EQ(cam->roll, 10);
    expect_vec(spot->position, 7, 8, 9);
    expect_vec(spot->target, -1, -2, -3);
    EXPECT_EQ(spot->roll, 15);
    EXPECT_NEAR(spot->color.g, 0.2f, 1e-6f);
    EXPECT_NEAR(ambient->color.b, 0.7f, 1e-6f);
    EXPECT_EQ(box->flags, object_hidden | object_morph);
    EXPECT_EQ(box->morph.to, 4);
    // matrix = R S with the translation in R: a point is scaled, rotated about x
    // by 90 degrees, then moved.
    Vector p = {1, 1, 1}, out;
    mat_mul_point(&box->matrix, &p, &out);
    expect_vec(out, 10 + 1, 20 - 3, 30 + 2);
    mat_mul_point(&still->matrix, &p, &out);  // rebuilt from the values it kept
    expect_vec(out, 1 - 2, 2 + 2, 3 + 2);
    EXPECT_EQ(still->flags, 0);  // no hide or morph track: both flags cleared
    // The camera pass ran: the matrix looks from the camera's new position.
    Vector eye;
    mat_mul_point(&cam->matrix, &cam->position, &eye);
    expect_vec(eye, 0, 0, 0);

    // Flags follow the tracks: a later visible key clears the hidden flag.
    still->flags = object_hidden | object_morph | object_display_hidden;
    ASSERT_EQ(scene_update(), err_ok);
    EXPECT_EQ(still->flags, object_display_hidden);
}

TEST_F(Update, HierarchyCarriesParents) {
    Object* parent = add_object("Parent", 0);
    Object* child = add_object("Child", 1);
    Object* grandchild = add_object("Grandchild", 2);
    Camera* cam = new_camera("Cam", 3, {0, 0, 0}, {0, 0, 0});
    scene_add_world(world_camera, cam);
    Light* lamp = new_light("Lamp", 4, light_omni, {0, 0, 0});
    scene_add_world(world_light, lamp);
    Light* spot = new_light("Spot", 5, light_spot, {0, 0, 0});
    scene_add_world(world_light, spot);

    add_node(node_object, 0, -1, parent);
    add_node(node_object, 1, 0, child);
    add_node(node_object, 2, 1, grandchild);
    add_node(node_camera, 3, 0, cam);
    add_node(node_camera_target, 4, 0, cam);
    add_node(node_light, 5, 3, lamp);  // under the camera
    add_node(node_spotlight, 6, 3, spot);
    add_node(node_light_target, 7, 0, spot);
    scene_set_track(kind_position, 0, new_track(0, {{0, 10, 0, 0}}));
    scene_set_track(kind_scale, 0, new_track(0, {{0, 1, 1, 1}}));
    scene_set_track(kind_position, 1, new_track(0, {{0, 0, 5, 0}}));
    scene_set_track(kind_scale, 1, new_track(0, {{0, 1, 1, 1}}));
    scene_set_track(kind_position, 2, new_track(0, {{0, 0, 0, 1}}));
    scene_set_track(kind_scale, 2, new_track(0, {{0, 1, 1, 1}}));
    scene_set_track(kind_position, 3, new_track(0, {{0, 1, 1, 1}}));
    scene_set_track(kind_position, 4, new_track(0, {{0, 0, 0, 9}}));
    scene_set_track(kind_position, 5, new_track(0, {{0, 0, 2, 0}}));
    scene_set_track(kind_position, 6, new_track(0, {{0, 0, 0, 3}}));
    scene_set_track(kind_position, 7, new_track(0, {{0, 5, 0, 0}}));
    at_frame(0);

    options(0);
    ASSERT_EQ(scene_update(), err_ok);
    EXPECT_EQ(child->matrix.m[0][3], 0);
    expect_vec(lamp->position, 0, 2, 0);

    options(opt_hierarchy);
    ASSERT_EQ(scene_update(), err_ok);
    EXPECT_EQ(parent->matrix.m[0][3], 10);
    expect_vec({child->matrix.m[0][3], child->matrix.m[1][3], child->matrix.m[2][3]}, 10, 5, 0);
    expect_vec({grandchild->matrix.m[0][3], grandchild->matrix.m[1][3], grandchild->matrix.m[2][3]},
               10, 5, 1);
    expect_vec(cam->position, 11, 1, 1);  // moved by the parent's matrix
    expect_vec(cam->target, 10, 0, 9);
    expect_vec(lamp->position, 11, 3, 1);  // moved by the camera's position
    expect_vec(spot->position, 11, 1, 4);
    expect_vec(spot->target, 15, 0, 0);
}

TEST_F(Update, TransformIntoCameraSpace) {
    Object* box = add_object("Box", 0, {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
    box->bbox_min = {0, 0, 0};
    box->bbox_max = {1, 2, 3};
    box->vertices[0].normal = {0, 0, 2};
    Camera* cam = new_camera("Cam", 1, {0, 0, -10}, {0, 0, 0});
    scene_add_world(world_camera, cam);
    add_node(node_object, 0, -1, box);
    add_node(node_camera, 1, -1, cam);
    add_node(node_camera_target, 2, -1, cam);
    scene_set_track(kind_position, 0, new_track(0, {{0, 5, 0, 0}}));
    scene_set_track(kind_scale, 0, new_track(0, {{0, 2, 2, 2}}));
    at_frame(0);

    // Without an active camera: world space.
    options(opt_transform | opt_normals);
    ASSERT_EQ(scene_update(), err_ok);
    expect_vec(box->vertices[0].tpos, 7, 0, 0);
    expect_vec(box->vertices[2].tpos, 5, 0, 6);
    expect_vec(box->world_bbox_min, 5, 0, 0);
    expect_vec(box->world_bbox_max, 7, 4, 6);
    expect_vec(box->vertices[0].tnormal, 0, 0, 2);  // rows of unit length: no scale

    // With one: camera matrix times object matrix.
    scene_set_camera(cam);
    ASSERT_EQ(scene_update(), err_ok);
    expect_vec(box->vertices[0].tpos, 7, 0, 10);
    expect_vec(box->vertices[1].tpos, 5, 4, 10);
    expect_vec(box->world_bbox_min, 5, 0, 0);       // the box stays in world space
    expect_vec(box->vertices[0].tnormal, 0, 0, 2);  // normals too

    // Without opt_transform nothing is transformed.
    box->vertices[0].tpos = {-1, -1, -1};
    options(0);
    scene_set_camera(cam);
    ASSERT_EQ(scene_update(), err_ok);
    expect_vec(box->vertices[0].tpos, -1, -1, -1);
}

class Morphing : public Update {
protected:
    // Two partners with four vertices each; the morphing object has three.
    void SetUp() override {
        Update::SetUp();
        from_ = add_object("From", 10, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        to_ = add_object("To", 11, {{2, 0, 0}, {3, 0, 0}, {2, 3, 0}, {2, 0, 3}});
        for (Object* o : {from_, to_}) {
            o->faces = static_cast<Face*>(std::calloc(2, sizeof(Face)));
            o->num_faces = 2;
        }
        from_->vertices[1].normal = {1, 0, 0};
        to_->vertices[1].normal = {0, 1, 0};
        from_->faces[1].normal = {0, 0, 1};
        to_->faces[1].normal = {1, 0, 0};
        from_->bbox_min = {0, 0, 0};
        to_->bbox_min = {2, 0, 0};
        object_ =
            new_object("Morph", 12, {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}}, {{0, 1, 2}, {0, 2, 1}});
        object_->vertices[1].normal = {0, 0, 1};
        scene_add_world(world_object, object_);
        add_node(node_object, 0, -1, object_);
        morph_ = new_int_track(0, {{0, 10}, {10, 11}});
        scene_set_track(kind_morph, 0, morph_);
        at_frame(5);
    }
    Object* from_ = nullptr;
    Object* to_ = nullptr;
    Object* object_ = nullptr;
    Track* morph_ = nullptr;
};

TEST_F(Morphing, BlendsPartnersHalfway) {
    options(opt_transform | opt_morph);
    ASSERT_EQ(scene_update(), err_ok);
    ASSERT_TRUE(object_->flags & object_morph);
    expect_vec(object_->vertices[0].tpos, 1, 0, 0);
    expect_vec(object_->vertices[1].tpos, 2, 0, 0);
    expect_vec(object_->vertices[2].tpos, 1, 2, 0);
    expect_vec(object_->world_bbox_min, 1, 0, 0);

    // Interpolated normals.
    options(opt_transform | opt_morph | opt_normals | opt_normlerp);
    ASSERT_EQ(scene_update(), err_ok);
    expect_vec(object_->vertices[1].tnormal, 0.5f, 0.5f, 0);
    expect_vec(object_->faces[1].tnormal, 0.5f, 0, 0.5f);

    // Recomputed from the morphed positions: face 0 (0, 1, 2) lies in z = 0.
    options(opt_transform | opt_morph | opt_normals | opt_normcalc);
    ASSERT_EQ(scene_update(), err_ok);
    expect_vec(object_->faces[0].tnormal, 0, 0, 1);
    expect_vec(object_->faces[1].tnormal, 0, 0, -1);
    expect_vec(object_->vertices[1].tnormal, 0, 0, 0);  // the two faces cancel

    // Plain normals: the object's own.
    options(opt_transform | opt_morph | opt_normals);
    ASSERT_EQ(scene_update(), err_ok);
    expect_vec(object_->vertices[1].tnormal, 0, 0, 1);
}

TEST_F(Morphing, OwnVerticesWithoutOptionOrUsablePartner) {
    options(opt_transform);  // flag set by the track, but no opt_morph
    ASSERT_EQ(scene_update(), err_ok);
    ASSERT_TRUE(object_->flags & object_morph);
    expect_vec(object_->vertices[0].tpos, 9, 9, 9);

    // A partner with fewer vertices, one with fewer faces, one that does not
    // exist and one that is not an object: the object keeps its own shape
    // instead of reading past the partner's arrays.
    options(opt_transform | opt_morph | opt_normals | opt_normlerp);
    auto* material = new_record<Material>();
    material->id = 13;
    scene_add_world(world_material, material);
    Object* small = add_object("Small", 14, {{0, 0, 0}, {1, 1, 1}});
    Object* few_faces = add_object("FewFaces", 15, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    for (int32_t partner : {small->id, few_faces->id, 99, 13}) {
        key_set_int(morph_->keys->next, partner);
        object_->vertices[0].tpos = {0, 0, 0};
        ASSERT_EQ(scene_update(), err_ok);
        expect_vec(object_->vertices[0].tpos, 9, 9, 9);
        expect_vec(object_->vertices[1].tnormal, 0, 0, 1);
    }
}

}  // namespace
