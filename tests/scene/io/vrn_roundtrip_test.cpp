// 3DS scenes saved in the native format and loaded again: the show's truck,
// small scenes of our writer, assimp's test models and the real-world corpus.
// The copy must dump as the original does and animate as it does: the same
// transformed vertices and camera matrices at 200 frames across the range, to
// within 1e-5 of the scene's extent (but see ill_conditioned_intervals).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/scene/io/sample_scenes.h"
#include "tests/scene/io/scene_files.h"
#include "tests/scene/io/scene_sources.h"
#include "tools/truck/truck_scene.h"

namespace scene_io_test {
namespace {

namespace fs = std::filesystem;

// The engine takes the extension from the first "." of the name, and real files
// have dots in their names and paths: they are read through a link of a plain
// name.
std::string plain_name_for(const Source& s, const std::string& name) {
    if (s.path.empty()) return write_temp(name, s.make());
    std::string link = (temp_dir() / name).string();
    std::error_code ec;
    fs::remove(link, ec);
    fs::create_symlink(fs::canonical(s.path), link);
    return link;
}

// The byte the 3DS reader checks the version by (offset 28, in the mesh
// version chunk of a file laid out as real ones are).
bool mesh_version_below_2(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char bytes[29] = {};
    in.read(bytes, sizeof bytes);
    return in.gcount() == sizeof bytes && static_cast<unsigned char>(bytes[28]) < 2;
}

std::string dumps(Scene* scene) {
    scene_set_current(scene);
    testing::internal::CaptureStdout();
    scene_dump_world();
    scene_dump_keyframer();
    return testing::internal::GetCapturedStdout();
}

// The native format writes a map without a file name as an empty name, and an
// empty name reads back as no file name: an empty map file name of a 3DS file
// (which the dump prints as empty) comes back as none.
std::string as_saved(std::string dump) {
    const std::string empty = "    filename:  \n", none = "    filename:  (none)\n";
    for (size_t at = dump.find(empty); at != std::string::npos; at = dump.find(empty, at))
        dump.replace(at, empty.size(), none);
    return dump;
}

// Every number the renderer takes from an updated scene: the transformed
// vertices of every object and every camera's matrix.
std::vector<float> evaluated(Scene* scene, float frame) {
    scene_set_current(scene);
    std::vector<float> out;
    if (scene_set_frame(frame) != err_ok || scene_update() != err_ok) return out;
    for (WorldNode* n = scene->world; n; n = n->next) {
        if (n->type == world_object) {
            auto* o = static_cast<Object*>(n->record);
            for (int32_t i = 0; o->vertices && i < o->num_vertices; ++i) {
                const Vector& p = o->vertices[i].tpos;
                out.insert(out.end(), {p.x, p.y, p.z});
            }
        } else if (n->type == world_camera) {
            const Matrix& m = static_cast<Camera*>(n->record)->matrix;
            out.insert(out.end(), &m.m[0][0], &m.m[0][0] + 12);
        }
    }
    return out;
}

// The largest magnitude among the numbers of a frame: the scene's extent.
float extent(const std::vector<float>& values) {
    float e = 1;
    for (float v : values)
        if (std::isfinite(v)) e = std::max(e, std::fabs(v));
    return e;
}

// Within `tolerance` of the scene's extent.
bool close_enough(float got, float want, float tolerance) {
    if (std::isnan(got) || std::isnan(want)) return std::isnan(got) && std::isnan(want);
    return std::fabs(got - want) <= tolerance;
}

// The file keeps a rotation key's accumulated angle, not its own: rebuilt as the
// difference of two rounded sums, a key's angle is off by up to half a rounding
// step of the sum (a few millionths of a radian once the sum has grown to tens
// of radians). The spline is ill-conditioned between two keys whose
// orientations are nearly opposite (exporters write such pairs where they flip
// the axis of a near-full turn): there the slerp divides by the sine of an angle
// near pi and the spline's control quaternions magnify the difference further.
// Frames inside such intervals are held to a looser bound.
struct Interval {
    const Track* track;
    float from, to;
};

std::vector<Interval> ill_conditioned_intervals(const Scene* scene) {
    std::vector<Interval> out;
    for (const TrackNode* n = scene->keyframer; n; n = n->next) {
        if (n->type != node_object || !n->tracks) continue;
        const Track* t = n->tracks[slot_object_rotation];
        for (const Key* k = t ? t->keys : nullptr; k && k->next; k = k->next)
            if (quat_dot(&k->quat, &k->next->quat) < -0.97f)
                out.push_back({t, k->frame, k->next->frame});
    }
    return out;
}

bool in_any(const std::vector<Interval>& intervals, float frame) {
    for (const Interval& i : intervals) {
        float f = i.track->flags ? std::fmod(frame, i.track->frames) : frame;
        if (f > i.from && f < i.to) return true;
    }
    return false;
}

class RoundTripTest : public testing::TestWithParam<Source> {
protected:
    void TearDown() override { scene_done(); }
};

TEST_P(RoundTripTest, CopyDumpsAndAnimatesAsTheOriginal) {
    const std::string name = test_name({GetParam(), 0});
    const std::string original_path = plain_name_for(GetParam(), name + ".3ds");
    const std::string copy_path = (temp_dir() / (name + ".vrn")).string();
    if (mesh_version_below_2(original_path)) {
        // By the engine's own rules files of a mesh version below 2 are
        // refused on purpose, with this error; the compatibility option below
        // reads them.
        scene_init(0);
        OwnedScene strict;
        int code = scene_load(original_path.c_str(), strict.scene);
        EXPECT_EQ(code, err_badver);
        EXPECT_STREQ(scene_error_text(code), "unsupported version");
    }
    {
        // Loaded without the hierarchy, as scenetool converts: the load's
        // update at frame 0 then moves nothing by its parent before saving.
        // Files of other programs are read as scenetool reads them.
        scene_init(opt_compat);
        OwnedScene source;
        int code = scene_load(original_path.c_str(), source.scene);
        if (code != err_ok)
            GTEST_SKIP() << "no round trip of a file the 3DS reader refuses: "
                         << scene_error_text(code);
        ASSERT_EQ(scene_save(copy_path.c_str(), source.scene), 0);
    }
    scene_init(opt_hierarchy | opt_normals | opt_morph | opt_transform | opt_compat);
    OwnedScene original, copy;
    ASSERT_EQ(scene_load(original_path.c_str(), original.scene), 0);
    ASSERT_EQ(scene_load(copy_path.c_str(), copy.scene), 0);
    EXPECT_EQ(dumps(copy.scene), as_saved(dumps(original.scene)));

    const std::vector<Interval> loose = ill_conditioned_intervals(original.scene);
    const float start = original->frame_start, end = original->frame_end;
    constexpr int frames = 200;
    for (int i = 0; i < frames; ++i) {
        const float frame = start + (end - start) * static_cast<float>(i) / frames;
        std::vector<float> want = evaluated(original.scene, frame);
        std::vector<float> got = evaluated(copy.scene, frame);
        ASSERT_EQ(got.size(), want.size());
        const float tolerance = (in_any(loose, frame) ? 1e-2f : 1e-5f) * extent(want);
        size_t bad = 0, first = 0;
        for (size_t j = 0; j < want.size(); ++j)
            if (!close_enough(got[j], want[j], tolerance) && bad++ == 0) first = j;
        ASSERT_EQ(bad, 0u) << "frame " << frame << ": value " << first << " is " << got[first]
                           << " instead of " << want[first];
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RoundTripTest, testing::ValuesIn(scene_sources(true)), test_name);

}  // namespace
}  // namespace scene_io_test
