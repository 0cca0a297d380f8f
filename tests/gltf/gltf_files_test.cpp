// A .gltf and its side files written as one set: by writers at once, by a
// writer killed on the way, through a link, and when the last step fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fileio/atomic_file.h"
#include "scene/gltf/gltf.h"
#include "scene/scene.h"
#include "tests/scene/io/sample_scenes.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

class GltfSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two scenes whose buffers differ in length, so that a JSON beside the
        // buffer of the other shows.
        a_ = dir_.write("a.3ds", writer3ds::write_file(scene_io_test::feature_scene()));
        b_ = dir_.write("b.3ds", writer3ds::write_file(scene_io_test::static_scene()));
        fs::create_directory(dir_.path() / "out");
        out_ = (dir_.path() / "out" / "m.gltf").string();
    }

    // Loads `scene` and saves it as `out`; the engine's code.
    static int save(const std::string& scene, const std::string& out) {
        scene_init(opt_hierarchy | opt_morph | opt_normals | opt_transform);
        Scene* s = nullptr;
        scene_alloc(&s);
        int err = scene_load(scene.c_str(), s);
        if (err == err_ok) {
            scene_set_current(s);
            GltfOptions options;
            gltf_default_options(&options);
            err = scene_save_gltf(out.c_str(), &options);
        }
        scene_free_motion(s);
        scene_free_world(s);
        std::free(s);
        scene_done();
        return err;
    }

    // A child that saves its scene `rounds` times (for ever with 0) and ends.
    static pid_t writer(const std::string& scene, const std::string& out, int rounds, int ready) {
        pid_t pid = ::fork();
        if (pid != 0) return pid;
        fileio::remove_temporaries_on_signals();
        for (int i = 0; rounds == 0 || i < rounds; ++i) {
            if (save(scene, out) != err_ok) ::_exit(3);
            if (i == 0 && ready >= 0) (void)::write(ready, "x", 1);
        }
        ::_exit(0);
    }

    // "" when the JSON at `json` names buffers that are there with the lengths
    // it gives; otherwise what is wrong. A missing JSON or buffer is `missing`.
    static std::string check_set(const fs::path& json, bool* missing = nullptr) {
        if (missing) *missing = false;
        const std::string text = read_file(json);
        if (text.empty()) {
            if (missing) *missing = true;
            return "no JSON";
        }
        auto doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded()) return "JSON cut: " + text.substr(0, 40);
        for (const auto& buffer : doc["buffers"]) {
            const fs::path bin = json.parent_path() / buffer["uri"].get<std::string>();
            std::error_code ec;
            const auto size = fs::file_size(bin, ec);
            if (ec) {
                if (missing) *missing = true;
                return "no " + bin.filename().string();
            }
            if (size != buffer["byteLength"].get<uintmax_t>())
                return bin.filename().string() + " is of another set";
        }
        return "";
    }

    // The set's own files and nothing else: no temporary, no file of an old set.
    static std::string only_the_set(const fs::path& json) {
        const auto doc = nlohmann::json::parse(read_file(json));
        std::vector<std::string> want{json.filename().string()};
        for (const auto& buffer : doc["buffers"]) want.push_back(buffer["uri"]);
        std::vector<std::string> have;
        for (const auto& e : fs::directory_iterator(json.parent_path()))
            have.push_back(e.path().filename().string());
        std::sort(want.begin(), want.end());
        std::sort(have.begin(), have.end());
        std::string all;
        for (const auto& n : have) all += n + " ";
        return want == have ? "" : "files: " + all;
    }

    TempDir dir_{"gltf-set-test"};
    std::string a_, b_, out_;
};

// Two writers at once, each 25 times, while a reader looks: every JSON it reads
// is whole, and every buffer it names that is still there is its own; at the
// end one whole set is left.
TEST_F(GltfSetTest, WritersAtOnceNeverMixTwoSets) {
    ASSERT_EQ(save(a_, out_), err_ok);
    pid_t first = writer(a_, out_, 25, -1), second = writer(b_, out_, 25, -1);
    int mixed = 0, looks = 0;
    std::string seen;
    for (;;) {
        for (pid_t* child : {&first, &second}) {
            int status;
            if (*child > 0 && ::waitpid(*child, &status, WNOHANG) == *child) {
                EXPECT_EQ(status, 0);
                *child = -1;
            }
        }
        if (first < 0 && second < 0) break;
        bool missing;
        const std::string problem = check_set(out_, &missing);
        ++looks;
        if (!problem.empty() && !missing) {
            ++mixed;
            seen = problem;
        }
    }
    EXPECT_EQ(mixed, 0) << seen << " (" << looks << " looks)";
    EXPECT_EQ(check_set(out_), "");
    EXPECT_EQ(only_the_set(out_), "");
}

// A writer ended by a signal at any moment leaves the old set whole or the new
// one, and nothing of its own beside it.
TEST_F(GltfSetTest, SignalledWriterLeavesOneWholeSet) {
    ASSERT_EQ(save(b_, out_), err_ok);
    for (int round = 0; round < 30; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = writer(round % 2 ? a_ : b_, out_, 0, ready[1]);
        // Killed after its first set and part of the way into another: the
        // moment moves with the round.
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        for (volatile int spin = 0; spin < (round % 15) * 200000; spin = spin + 1) {
        }
        ::kill(child, round % 3 == 0 ? SIGTERM : round % 3 == 1 ? SIGINT : SIGPIPE);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        ASSERT_EQ(check_set(out_), "") << "round " << round;
        ASSERT_EQ(only_the_set(out_), "") << "round " << round;
    }
}

// Through a link the set goes beside the file the link points to, named after
// it; the link stays.
TEST_F(GltfSetTest, ThroughALinkTheSetGoesBesideItsTarget) {
    fs::create_directory(dir_.path() / "store");
    const fs::path real = dir_.path() / "store" / "kept.gltf";
    fs::create_symlink(real, out_);
    ASSERT_EQ(save(a_, out_), err_ok);
    EXPECT_TRUE(fs::is_symlink(out_));
    EXPECT_EQ(check_set(real), "");
    EXPECT_EQ(only_the_set(real), "");
    const auto doc = nlohmann::json::parse(read_file(real));
    EXPECT_EQ(doc["buffers"][0]["uri"].get<std::string>().rfind("kept.", 0), 0u);
    std::vector<std::string> beside_link;
    for (const auto& e : fs::directory_iterator(fs::path(out_).parent_path()))
        beside_link.push_back(e.path().filename().string());
    EXPECT_EQ(beside_link, std::vector<std::string>{"m.gltf"});
}

// A JSON that cannot be written (the file size limit stands in for a full
// disk: the new set's buffer fits, its JSON does not) leaves the old set as it
// was and none of the new files.
TEST_F(GltfSetTest, FailedLastStepLeavesTheOldSetWhole) {
    // The static scene with many materials: a JSON far longer than its buffer.
    writer3ds::File file = scene_io_test::static_scene();
    for (int i = 0; i < 60; ++i) {
        file.materials.push_back(file.materials[0]);
        file.materials.back().name = "Material number " + std::to_string(i);
        file.meshes[0].groups.push_back({file.materials.back().name, {uint16_t(i % 12)}});
    }
    const std::string wide = dir_.write("wide.3ds", writer3ds::write_file(file));
    ASSERT_EQ(save(a_, out_), err_ok);
    const std::string json_before = read_file(out_);
    const auto doc = nlohmann::json::parse(json_before);
    const fs::path bin = fs::path(out_).parent_path() / doc["buffers"][0]["uri"].get<std::string>();
    const std::string bin_before = read_file(bin);

    const fs::path probe = dir_.path() / "probe" / "p.gltf";
    fs::create_directory(probe.parent_path());
    ASSERT_EQ(save(wide, probe.string()), err_ok);
    uintmax_t new_json = fs::file_size(probe), new_bin = 0;
    for (const auto& e : fs::directory_iterator(probe.parent_path()))
        if (e.path() != probe) new_bin = std::max(new_bin, fs::file_size(e.path()));
    ASSERT_GT(new_json, new_bin);

    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before;
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = (new_json + new_bin) / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int err = save(wide, out_);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(err, err_internal);
    EXPECT_EQ(read_file(out_), json_before);
    EXPECT_EQ(read_file(bin), bin_before);
    EXPECT_EQ(only_the_set(out_), "");
}

}  // namespace
