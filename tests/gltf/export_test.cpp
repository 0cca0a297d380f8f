// The glTF export's behaviours: the axes on a scene built by hand, the motion
// of the show's scene (kept small, every kind of track on its way), the
// options, textures, and scenetool convert's files and errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "scene/gltf/texture_files.h"
#include "tests/gltf/exported_scene.h"
#include "tests/gltf/gltf_scenes.h"
#include "tests/scene/io/sample_scenes.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace gltf_test;
using nlohmann::json;

// A triangle and a camera made through the engine's interface, without a
// keyframer: engine (x, y, z) is the file's (x, z, y).
struct HandScene {
    scene_io_test::OwnedScene scene;
    HandScene() {
        scene_init(opt_hierarchy);
        scene_set_current(scene.scene);
        auto* o = static_cast<Object*>(std::calloc(1, sizeof(Object)));
        o->name = scene_strdup("Tri");
        o->id = 1;
        o->parent = -1;
        o->num_vertices = 3;
        o->num_faces = 1;
        o->vertices = static_cast<Vertex*>(std::calloc(3, sizeof(Vertex)));
        o->faces = static_cast<Face*>(std::calloc(1, sizeof(Face)));
        // File points (1, 2, 3), (0, 0, 3), (1, 0, 3): a triangle in the plane
        // z = 3 of the file, wound counter-clockwise seen from above.
        o->vertices[0].pos = {1, 3, 2};
        o->vertices[1].pos = {0, 3, 0};
        o->vertices[2].pos = {1, 3, 0};
        o->faces[0].a = 0;
        o->faces[0].b = 1;
        o->faces[0].c = 2;
        o->faces[0].material = -1;
        scene_add_world(world_object, o);
        auto* c = static_cast<Camera*>(std::calloc(1, sizeof(Camera)));
        c->name = scene_strdup("Cam");
        c->id = 2;
        c->parent1 = c->parent2 = -1;
        c->position = {0, 0, -10};  // the file's (0, -10, 0), looking along its +Y
        c->target = {0, 0, 0};
        c->fov = 90;
        c->width = 320;
        c->height = 200;
        c->aspect = 1;
        scene_add_world(world_camera, c);
    }
    ~HandScene() { scene_done(); }
};

TEST(GltfAxes, FileZUpBecomesGltfYUpWithoutMirroring) {
    HandScene hand;
    File f = export_glb(default_options());
    ASSERT_EQ(f.nodes.size(), 2u);
    auto pos = f.accessor(f.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"].get<int>());
    // (x, y, z) of the file is (x, z, -y) in glTF.
    EXPECT_EQ(pos, (std::vector<double>{1, 3, -2, 0, 3, 0, 1, 3, 0}));
    // Seen from above in both, the winding stays counter-clockwise: its normal
    // points up, +Y.
    double e1[3], e2[3];
    for (int i = 0; i < 3; ++i) e1[i] = pos[3 + i] - pos[i], e2[i] = pos[6 + i] - pos[i];
    EXPECT_GT(e1[2] * e2[0] - e1[0] * e2[2], 0);
    // The camera at the file's (0, -10, 0) looking along its +Y sits at
    // glTF's (0, 0, 10) and looks down -Z with +Y up: glTF's rest pose.
    const Mat4 w = f.world(1);
    EXPECT_NEAR(w[0][3], 0, 1e-6);
    EXPECT_NEAR(w[1][3], 0, 1e-6);
    EXPECT_NEAR(w[2][3], 10, 1e-6);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(w[r][c], r == c ? 1 : 0, 1e-6);
    // Horizontal 90 degrees at 4:3: tan(yfov / 2) = 1 / (4 / 3).
    EXPECT_NEAR(f.doc["cameras"][0]["perspective"]["yfov"].get<double>(), 2 * std::atan(0.75),
                1e-6);
    EXPECT_FALSE(f.doc.contains("animations"));
}

// The show's scene, exported with the textures beside it (bin/TEXTURE).
class ShowExport : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("1.3ds")) GTEST_SKIP() << "no 1.3ds in bin/";
        loaded_ = std::make_unique<LoadedScene>("1.3ds");
        ASSERT_EQ(loaded_->code, err_ok);
    }
    std::unique_ptr<LoadedScene> loaded_;
};

TEST_F(ShowExport, MotionIsSampledAndKeptSmall) {
    File f = export_glb(default_options());
    ASSERT_TRUE(f.doc.contains("animations"));
    size_t samples = 0, channels = 0;
    std::set<std::string> paths;
    for (const Channel& c : f.channels) {
        ++channels;
        samples += c.times.size();
        paths.insert(c.path);
        ASSERT_GE(c.times.size(), 2u);
        EXPECT_FLOAT_EQ(c.times.front(), 0.0f);
        EXPECT_LE(c.times.back(), 100.0f / 30 + 1e-5);
        for (size_t i = 1; i < c.times.size(); ++i) EXPECT_LT(c.times[i - 1], c.times[i]);
        // Constant curves are the nodes' own values, not channels.
        const size_t width = c.values.size() / c.times.size();
        bool varies = false;
        for (size_t i = width; i < c.values.size() && !varies; ++i)
            varies = c.values[i] != c.values[i % width];
        EXPECT_TRUE(varies) << c.path << " of node " << c.node;
        if (c.path == "rotation")
            for (size_t i = 4; i < c.values.size(); i += 4) {
                double dot = 0;
                for (int k = 0; k < 4; ++k) dot += c.values[i + k] * c.values[i - 4 + k];
                EXPECT_GT(dot, 0) << "rotation samples turn back the long way";
            }
    }
    // 101 frames: straight stretches and still parts cost nothing.
    EXPECT_LT(samples, channels * 101 * 3 / 4);
    EXPECT_TRUE(paths.count("weights"));  // the flag's morph
    EXPECT_TRUE(paths.count("translation"));
    EXPECT_TRUE(paths.count("rotation"));
}

TEST_F(ShowExport, OptionsChooseFramesRateAndAspect) {
    GltfOptions o = default_options();
    o.frames_given = 1;
    o.first_frame = 20;
    o.last_frame = 50;
    o.fps = 15;
    o.aspect = 16.0f / 9;
    File f = export_glb(o);
    float last = 0;
    for (const Channel& c : f.channels) last = std::max(last, c.times.back());
    EXPECT_NEAR(last, 30.0 / 15, 1e-6);
    EXPECT_NEAR(f.doc["cameras"][0]["perspective"]["aspectRatio"].get<double>(), 16.0 / 9, 1e-6);

    o.animation = 0;
    EXPECT_FALSE(export_glb(o).doc.contains("animations"));

    int code = 0;
    o.first_frame = 90;
    o.last_frame = 101;  // past the scene's last frame
    export_glb(o, &code);
    EXPECT_EQ(code, err_badframe);
    o = default_options();
    // Rates and aspects that glTF's floats cannot hold: times that are infinite
    // or run together, an infinite aspect ratio.
    for (auto [fps, aspect] :
         {std::pair<float, float>{0, 1}, {1e-45f, 1}, {1e-37f, 1}, {30, INFINITY}, {30, NAN}}) {
        o = default_options();
        o.fps = fps;
        o.aspect = aspect;
        export_glb(o, &code);
        EXPECT_EQ(code, err_badparam) << fps << " " << aspect;
    }
}

TEST_F(ShowExport, TexturesAreEmbeddedAsPng) {
    GltfOptions o = default_options();
    GltfTextureFiles files{"."};
    gltf_use_texture_files(&o, &files);
    File f = export_glb(o);
    ASSERT_EQ(f.doc["images"].size(), 9u);
    for (const auto& image : f.doc["images"]) {
        EXPECT_EQ(image["mimeType"], "image/png");
        const auto& view = f.doc["bufferViews"][image["bufferView"].get<int>()];
        const uint8_t* p = &f.bin[view["byteOffset"].get<size_t>()];
        EXPECT_EQ(std::memcmp(p, "\x89PNG", 4), 0);
    }
    for (const auto& m : f.doc["materials"])
        if (m["pbrMetallicRoughness"].contains("baseColorTexture")) {
            EXPECT_EQ(m["pbrMetallicRoughness"]["baseColorFactor"][0], 1.0);
        }
}

// ---- scenetool convert --------------------------------------------------------

struct ToolRun {
    int status = -1;
    std::string err;
};

ToolRun scenetool(const std::vector<std::string>& args) {
    const fs::path err_file = scene_io_test::temp_dir() / "convert_stderr.txt";
    std::vector<char*> argv{const_cast<char*>(KELPO_SCENETOOL)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    auto bytes = read_bytes(err_file);
    return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1,
            std::string(bytes.begin(), bytes.end())};
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ScenetoolConvert, GltfWithSideFilesAndMissingTexturesNamed) {
    if (!fs::exists("1.3ds")) GTEST_SKIP() << "no 1.3ds in bin/";
    // The scene alone, without its TEXTURE folder.
    const fs::path dir = scene_io_test::temp_dir() / "alone";
    fs::create_directories(dir);
    fs::copy_file("1.3ds", dir / "truck.3ds", fs::copy_options::overwrite_existing);
    const fs::path out = dir / "out" / "my truck.gltf";
    fs::create_directories(out.parent_path());
    ToolRun r = scenetool({"convert", (dir / "truck.3ds").string(), out.string(), "--fps", "25"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("T-STOP.GIF"), std::string::npos) << r.err;
    // The buffer's name is the JSON's own with a tag of the set's contents.
    auto names = names_in(out.parent_path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "my truck.gltf");
    EXPECT_TRUE(std::regex_match(names[0], std::regex("my truck\\.[0-9a-f]{12}\\.bin")))
        << names[0];
    auto text = read_bytes(out);
    File f = File::from_json(std::string(text.begin(), text.end()),
                             read_bytes(out.parent_path() / names[0]));
    EXPECT_EQ(f.doc["buffers"][0]["uri"], "my%20truck" + names[0].substr(8));
    EXPECT_FALSE(f.doc.contains("images"));
    // Materials keep their diffuse colours.
    std::set<double> reds;
    for (const auto& m : f.doc["materials"])
        reds.insert(m["pbrMetallicRoughness"]["baseColorFactor"][0].get<double>());
    EXPECT_GT(reds.size(), 1u);
    float last = 0;
    for (const Channel& c : f.channels) last = std::max(last, c.times.back());
    EXPECT_NEAR(last, 100.0 / 25, 1e-5);

    // With the maps beside it, .gltf writes them as PNG files next to the JSON.
    fs::copy("TEXTURE", dir / "TEXTURE",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    r = scenetool({"convert", (dir / "truck.3ds").string(), out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The old set's buffer is gone with the set it belonged to.
    names = names_in(out.parent_path());
    EXPECT_EQ(names.size(), 2u + 9u);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) {
                                return std::regex_match(
                                    n, std::regex("my truck-T-STOP\\.[0-9a-f]{12}\\.png"));
                            }),
              1);
}

TEST(ScenetoolConvert, NonFiniteNumbersAreLeftOutWithAWarning) {
    const fs::path dir = scene_io_test::temp_dir() / "nonfinite";
    fs::create_directories(dir);
    const std::string in = scene_io_test::write_temp("broken.3ds", non_finite_file());
    ToolRun r = scenetool({"convert", in, (dir / "out.glb").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("object Broken: left out 1 vertex"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir / "out.glb"));
}

TEST(ScenetoolConvert, AnEndlessRangeSaysToNarrowIt) {
    const fs::path dir = scene_io_test::temp_dir() / "endless";
    fs::create_directories(dir);
    const std::string in = scene_io_test::write_temp("endless.3ds", endless_file());
    const std::string out = (dir / "out.glb").string();
    ToolRun r = scenetool({"convert", in, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--frames"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(scenetool({"convert", in, out, "--frames", "0:300"}).status, 0);
}

TEST(ScenetoolConvert, FailuresLeaveNoFile) {
    const fs::path dir = scene_io_test::temp_dir() / "failures";
    fs::create_directories(dir);
    const std::string out = (dir / "out.glb").string();
    // A file the engine does not load: its message, exit 1.
    const std::string bad = scene_io_test::write_temp("bad.3ds", {1, 2, 3});
    ToolRun r = scenetool({"convert", bad, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(scene_error_text(err_badfile)), std::string::npos) << r.err;
    if (fs::exists("1.3ds")) {
        // A directory that is not there, and frames outside the scene.
        r = scenetool({"convert", "1.3ds", (dir / "none" / "out.glb").string()});
        EXPECT_EQ(r.status, 1) << r.err;
        r = scenetool({"convert", "1.3ds", out, "--frames", "50:500"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("has no frame 500: its frames are 0 to 100"), std::string::npos)
            << r.err;
    }
    EXPECT_TRUE(fs::is_empty(dir));
    // Usage errors: exit 2.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"convert", "a.3ds", "b.glb", "--fps", "0"},
                                               {"convert", "a.3ds", "b.glb", "--frames", "9:3"},
                                               {"convert", "a.3ds", "b.glb", "--aspect", "x"},
                                               {"convert", "a.3ds", "b.glb", "--what"},
                                               {"convert", "a.3ds", "b.vrn", "--no-animation"},
                                               {"convert", "a.3ds"}})
        EXPECT_EQ(scenetool(args).status, 2) << args.back();
}

}  // namespace
