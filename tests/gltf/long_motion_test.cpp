// Long animations: where the engine's curve is a straight line or a slerp from
// key to key, the export writes the keys and not every frame, and at every
// frame of the range the export read back stands where the engine puts each
// object (within 1e-5 of the scene's size), through straight and bent tracks,
// eased keys, repeating tracks and hide steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tests/gltf/exported_scene.h"
#include "tools/truck/scene_builder.h"
#include "tools/truck/shapes.h"
#include "tools/writer3ds/writer3ds.h"

namespace {

using namespace gltf_test;
namespace w = writer3ds;

constexpr uint32_t length = 600;

// Steady: a spin of 0.2 rad every 50 frames, a constant speed along x, a
// constant scale. Curved: a circular path, one eased key, uneven turns,
// blinking. Looping:
// a position track of its own length 90 that repeats over the whole range.
std::vector<uint8_t> long_scene() {
    truck::SceneBuilder b;
    w::Material m;
    m.name = "Paint";
    b.add_material(m);
    auto sheet = [](float phase) {
        return truck::surface(4, 3, 1, 1, [=](float s, float t) {
            return w::Vec3{10 * s, 10 * t, std::sin(3 * s + phase)};
        });
    };
    int steady = b.add_object("Steady", "Paint", sheet(0), -1, {{0, 0, 0}});
    int curved = b.add_object("Curved", "Paint", sheet(1), -1, {{40, 0, 0}});
    int looping = b.add_object("Looping", "Paint", sheet(2), -1, {{80, 0, 0}});
    for (uint32_t f = 0; f <= length; f += 50) {
        b.track(steady, w::track_position).keys.push_back(w::position_key(f, {0.1f * f, 0, 0}));
        b.track(steady, w::track_rotation)
            .keys.push_back(w::rotation_key(f, f ? 0.2f : 0.0f, {0, 0, 1}));
        b.track(steady, w::track_scale).keys.push_back(w::position_key(f, {1, 1, 1}));
        const float a = 0.01f * float(f);
        w::Key k = w::position_key(f, {40 + 20 * std::cos(a), 20 * std::sin(a), 0});
        if (f == 300) k.ease_to = 0.5f;
        b.track(curved, w::track_position).keys.push_back(k);
        // Uneven turns about changing axes: a spline, not a slerp.
        const float turn = f == 0 ? 0.0f : (f / 50) % 2 ? 0.4f : -0.1f;
        b.track(curved, w::track_rotation)
            .keys.push_back(
                w::rotation_key(f, turn, (f / 50) % 3 ? w::Vec3{0, 0, 1} : w::Vec3{1, 0, 0}));
    }
    for (uint32_t f = 100; f <= length; f += 150)
        b.track(curved, w::track_hide).keys.push_back(w::hide_key(f));
    w::Track& loop = b.track(looping, w::track_position);
    loop.flags = 3;
    for (uint32_t f : {0u, 45u, 90u})
        loop.keys.push_back(w::position_key(f, {80, f == 45 ? 15.0f : 0.0f, 0}));
    w::File file = b.take();
    file.keyframer->length = file.keyframer->end = length;
    return w::write_file(file);
}

// The engine's object matrix in glTF's axes: C M C with C = diag(1, 1, -1).
Mat4 in_gltf(const Matrix& m) {
    const double c[3] = {1, 1, -1};
    Mat4 out = identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out[i][j] = c[i] * (j < 3 ? c[j] : 1) * m.m[i][j];
    return out;
}

int node_named(const File& f, const std::string& name) {
    for (size_t i = 0; i < f.nodes.size(); ++i)
        if (f.nodes[i].name == name) return int(i);
    return -1;
}

// The samples of the channel that animates `path` of node `node`; 0 for none.
size_t samples(const File& f, int node, const std::string& path) {
    for (const Channel& c : f.channels)
        if (c.node == node && c.path == path) return c.times.size();
    return 0;
}

TEST(LongMotion, KeysWhereTheyAreExactAndEveryFrameWithinTolerance) {
    LoadedScene loaded(scene_io_test::write_temp("long_motion.3ds", long_scene()));
    ASSERT_EQ(loaded.code, err_ok);
    Scene* scene = loaded.scene.scene;
    int code = -1;
    File f = export_glb(default_options(), &code);
    ASSERT_EQ(code, err_ok);

    const int steady = node_named(f, "Steady"), curved = node_named(f, "Curved"),
              looping = node_named(f, "Looping");
    ASSERT_GE(steady, 0);
    ASSERT_GE(curved, 0);
    ASSERT_GE(looping, 0);
    // 13 keys: the frames around them at most, not the 601 frames.
    EXPECT_GT(samples(f, steady, "rotation"), 1u);
    EXPECT_LE(samples(f, steady, "rotation"), 3u * 13);
    EXPECT_LE(samples(f, steady, "translation"), 3u * 13);
    EXPECT_EQ(samples(f, steady, "scale"), 0u);
    // A bent path needs frames between its keys.
    EXPECT_GT(samples(f, curved, "translation"), 3u * 13);

    std::map<std::string, const Object*> objects;
    for (Object* o : scene_io_test::objects(scene)) objects[o->name] = o;
    const double size = 120;
    int mismatches = 0;
    for (uint32_t frame = 0; frame <= length && mismatches < 5; ++frame) {
        scene->frame = float(frame);
        scene_update();
        f.pose(frame / 30.0);
        for (const char* name : {"Steady", "Curved", "Looping"}) {
            const Mat4 want = in_gltf(objects[name]->matrix);
            const Mat4 got = f.world(node_named(f, name));
            double off = 0;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    off = std::max(off, std::fabs(want[r][c] - got[r][c]) / (c < 3 ? 1 : size));
            if (off > 1e-5) {
                ++mismatches;
                ADD_FAILURE() << name << " at frame " << frame << " off by " << off;
            }
        }
        // The curved object's mesh node is scaled to nothing while it is hidden.
        const int mesh = node_named(f, "Curved (mesh)");
        ASSERT_GE(mesh, 0);
        const bool hidden = objects["Curved"]->flags & object_hidden;
        EXPECT_EQ(f.nodes[mesh].s[0] == 0, hidden) << "frame " << frame;
    }
}

}  // namespace
