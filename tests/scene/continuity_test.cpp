// Continuity: every track of a multi-key scene sampled at 1/100-frame steps
// moves smoothly: no step is much larger than the steps around it.
#include <gtest/gtest.h>
#include <cmath>
#include "scene/scene.h"
#include "tests/scene/scene_builders.h"

namespace {

using namespace scene_test;

// Distance between samples in frames. Small enough that a smooth track changes little from one
// step to the next, so a discontinuity stands out.
constexpr float step = 0.01f;

float distance(const Vector& a, const Vector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// Orientation change between two quaternions, independent of their sign.
float turn(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation and give the same matrix, so comparing matrices avoids a
    // false jump where the evaluation flips the sign. The result is the root of the summed squared
    // differences of the nine elements, not an angle.
    Matrix ma, mb;
    quat_to_matrix(&a, &ma);
    quat_to_matrix(&b, &mb);
    float sum = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += (ma.m[i][j] - mb.m[i][j]) * (ma.m[i][j] - mb.m[i][j]);
    return std::sqrt(sum);
}

// A jump is a step far larger than both of its neighbours.
void expect_no_jump(const std::vector<float>& steps, const char* what) {
    // The first and last steps lack a neighbour on one side and are not judged. Writing the bound
    // as i + 1 < size also keeps the unsigned size from wrapping when the list is empty.
    for (size_t i = 1; i + 1 < steps.size(); ++i) {
        float around = std::max(steps[i - 1], steps[i + 1]);
        // Steps of 0.01, 0.05, 0.01 fail, as 0.05 is above 3 * 0.01 + 0.0001 = 0.0301. The small
        // constant lets rounding noise pass where a track rests and both neighbours are near zero.
        // Index i is the step that starts at frame i * step.
        EXPECT_LE(steps[i], 3 * around + 1e-4f) << what << " at frame " << i * step;
    }
}

class Continuity : public EngineTest {};

TEST_F(Continuity, TracksOfAMultiKeySceneMoveSmoothly) {
    Object* box = new_object("Box", 0, {});
    Camera* cam = new_camera("Cam", 1, {0, 0, 0}, {0, 0, 1});
    scene_add_world(world_object, box);
    scene_add_world(world_camera, cam);
    add_node(node_object, 0, -1, box);
    add_node(node_camera, 1, -1, cam);
    // The camera has two nodes, source and target, that both write into the one Camera record. The
    // order of these three calls is relied on below, where the nodes are reached through next.
    add_node(node_camera_target, 2, -1, cam);
    // Tension, continuity, bias and easing all in use.
    scene_set_track(kind_position, 0,
                    new_track(0, {{0, 0, 0, 0},
                                  {10, 10, 5, 0, 0, 0.3f, 0.5f, -0.2f},
                                  {25, 0, 10, 5, 0, 0, 0, 0, 0.5f, 0.3f},
                                  {30, -5, 0, 0, 0, 0, -0.6f},
                                  {50, 5, 5, 5}}));
    scene_set_track(kind_scale, 0, new_track(0, {{0, 1, 1, 1}, {20, 2, 1, 0.5f}, {50, 1, 1, 1}}));
    // Each key is a frame, an angle and an axis, followed by spline settings. The angles include a
    // negative one and one of more than a full turn, and the axis changes between keys.
    scene_set_track(kind_rotation, 0,
                    new_rotation_track(0, {{0, 0.5f, 0, 0, 1},
                                           {10, 1.0f, 0, 1, 0, 0.2f},
                                           {20, -0.8f, 1, 0, 0, 0, 0.4f},
                                           {30, 2 * 3.14159265f + 1, 0, 0, 1},
                                           {40, 0.3f, 0.6f, 0.8f, 0, 0, 0, 0.5f, 0.4f, 0.4f},
                                           {50, 1.5f, 0, 1, 0}}));
    scene_set_track(kind_hide, 0, new_int_track(0, {{12, 1}, {18, 0}, {33, 1}}));
    spline_init(scene_->keyframer->tracks[slot_position]);
    spline_init(scene_->keyframer->tracks[slot_object_scale]);
    scene_set_track(
        kind_position, 1,
        new_track(0, {{0, 0, 0, -20}, {15, 20, 5, -10}, {35, 0, 10, 10}, {50, -5, 0, -30}}));
    scene_set_track(kind_fov, 1, new_track(0, {{0, 60}, {20, 30}, {50, 80}}));
    scene_set_track(kind_roll, 1,
                    new_track(0, {{0, 0}, {25, 45, 0, 0, 0, 0, 0, 0, 0.5f}, {50, -10}}));
    scene_set_track(kind_position, 2, new_track(0, {{0, 0, 0, 0}, {30, 5, 5, 5}, {50, 0, 0, 0}}));
    // The list follows the add_node calls: the object's node first, then the camera's, then the
    // target's.
    TrackNode* camera_node = scene_->keyframer->next;
    for (int slot = 0; slot < 3; ++slot) spline_init(camera_node->tracks[slot]);
    spline_init(camera_node->next->tracks[0]);

    scene_->frame_start = 0;
    // The end frame itself is refused by scene_set_frame, so 51 is needed for the last sample at
    // frame 50.
    scene_->frame_end = 51;
    Vector last_pos{}, last_cam{}, last_target{}, last_scale{};
    Quaternion last_rot{};
    float last_fov = 0, last_roll = 0;
    std::vector<float> pos, rot, scale, cpos, target, fov, roll;
    int hide_changes = 0, last_hidden = 0;
    // 5000 steps of 0.01 reach frame 50, the last key. The frame is computed as i * step instead
    // of being summed up, so rounding errors do not accumulate.
    for (int i = 0; i <= 5000; ++i) {
        ASSERT_EQ(scene_set_frame(i * step), err_ok);
        ASSERT_EQ(scene_update(), err_ok);
        int hidden = box->flags & object_hidden;
        // The first sample has no predecessor. Measuring it against the zeroed last_ values would
        // record a false jump, for instance in fov, which starts at 60.
        if (i > 0) {
            pos.push_back(distance(box->translate, last_pos));
            scale.push_back(distance(box->scale, last_scale));
            rot.push_back(turn(box->rotate, last_rot));
            cpos.push_back(distance(cam->position, last_cam));
            target.push_back(distance(cam->target, last_target));
            fov.push_back(std::fabs(cam->fov - last_fov));
            roll.push_back(std::fabs(cam->roll - last_roll));
            hide_changes += hidden != last_hidden;
        }
        last_pos = box->translate;
        last_scale = box->scale;
        last_rot = box->rotate;
        last_cam = cam->position;
        last_target = cam->target;
        last_fov = cam->fov;
        last_roll = cam->roll;
        last_hidden = hidden;
    }
    expect_no_jump(pos, "position");
    expect_no_jump(scale, "scale");
    expect_no_jump(rot, "rotation");
    expect_no_jump(cpos, "camera position");
    expect_no_jump(target, "camera target");
    expect_no_jump(fov, "fov");
    expect_no_jump(roll, "roll");
    EXPECT_EQ(hide_changes, 3);  // the only steps: at the hide keys
    // The samples really move.
    EXPECT_GT(*std::max_element(rot.begin(), rot.end()), 1e-3f);
    // Without these two checks a track that stood still would pass, since steps of zero contain no
    // jump.
    EXPECT_GT(*std::max_element(pos.begin(), pos.end()), 1e-3f);
}

}  // namespace
