// A digest of everything a whole headless run of the
// show leaves (each refresh's palette indices and palette, the trace, standard
// output) and of the dumps of the show's scene, held against the digests in
// golden.txt. Any change to those bytes fails here; a change made on purpose
// updates golden.txt in the same commit, with the printed lines.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "demo_run.h"
#include "gtest/gtest.h"

namespace fs = std::filesystem;

namespace {

// FNV-1a, 64 bits: enough to notice any change, with nothing to install.
struct Digest {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(const void* data, size_t n) {
        auto p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    }
    void add(const std::string& s) { add(s.data(), s.size()); }
    std::string hex() const {
        char s[17];
        std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(h));
        return s;
    }
};

// The palette indices and the palette of one indexed PNG, so that the digest
// follows the pictures rather than the compressor's choices.
bool add_png(Digest& d, const fs::path& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colours, &count) == PNG_INFO_PLTE &&
            png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
            png_bytepp rows = png_get_rows(png, info);
            uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
            d.add(&w, sizeof w);
            d.add(&h, sizeof h);
            for (uint32_t y = 0; y < h; ++y) d.add(rows[y], w);
            d.add(colours, static_cast<size_t>(count) * sizeof(png_color));
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

// scenetool on a file of the build's data directory, named relative to it: its
// output names the file as given, and the digest must not depend on where the
// build lies.
std::string run_scenetool(const std::string& command, const std::string& file) {
    std::string cmd = "cd '" + build_data_dir().string() + "' && " KELPO_SCENETOOL_PATH " " +
                      command + " " + file;
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::map<std::string, std::string> read_golden() {
    std::map<std::string, std::string> golden;
    std::ifstream in(KELPO_GOLDEN_FILE);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string key, value;
        if (fields >> key >> value) golden[key] = value;
    }
    return golden;
}

// The digests of one whole headless run, under `prefix` ("" for the default PC).
void digest_run(const std::vector<std::string>& extra, const std::string& prefix,
                std::map<std::string, std::string>* actual) {
    TempDir dir("golden");
    const fs::path frames = dir.path() / "frames", trace = dir.path() / "trace";
    std::vector<std::string> args = {"--headless", "--frames", frames.string(), "--trace",
                                     trace.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    DemoRun run = run_demo(args, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<fs::path> pngs;
    for (const auto& entry : fs::directory_iterator(frames)) pngs.push_back(entry.path());
    std::sort(pngs.begin(), pngs.end());
    Digest pictures;
    for (const auto& png : pngs) ASSERT_TRUE(add_png(pictures, png)) << png;

    auto digest_of = [](const std::string& bytes) {
        Digest d;
        d.add(bytes);
        return d.hex();
    };
    (*actual)[prefix + "refreshes"] = std::to_string(pngs.size());
    (*actual)[prefix + "frames"] = pictures.hex();
    (*actual)[prefix + "trace"] = digest_of(read_file(trace));
    (*actual)[prefix + "stdout"] = digest_of(run.out);
}

}  // namespace

// Two runs: the default, paced by the period PC, and "--pc fast", one refresh a
// frame, whose bytes are those of the show before the PC was modelled.
TEST(Golden, WholeRunsAndSceneDumpsKeepTheirBytes) {
    std::map<std::string, std::string> actual;
    digest_run({}, "", &actual);
    digest_run({"--pc", "fast"}, "fast.", &actual);
    auto digest_of = [](const std::string& bytes) {
        Digest d;
        d.add(bytes);
        return d.hex();
    };
    actual["dump_1.3ds"] = digest_of(run_scenetool("dump", "1.3ds"));
    actual["info_1.3ds"] = digest_of(run_scenetool("info", "1.3ds"));

    std::string lines;
    for (const auto& [key, value] : actual) lines += key + " " + value + "\n";
    EXPECT_EQ(read_golden(), actual)
        << "digests of this build (for " KELPO_GOLDEN_FILE " when the change is meant):\n"
        << lines;
}
