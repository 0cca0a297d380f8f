// The asset maker: writes the show's pictures, scene and music into a data
// directory. Run by the build; also useful by hand to remake a single file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileio/atomic_file.h"
#include "tools/assetmaker/asset.h"

namespace assets {

static std::vector<Asset>& registry() {
    static std::vector<Asset> list;
    return list;
}

bool add(const char* path, Maker make) {
    registry().push_back({path, make});
    return true;
}

const std::vector<Asset>& all() { return registry(); }

}  // namespace assets

namespace {

namespace fs = std::filesystem;

bool same_contents(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    return old == bytes;
}

// Written through fileio's one writer (a private temporary name, renamed when
// complete), so that an interrupted run never leaves a half-written asset
// behind; an unchanged file is not touched at all.
bool write_file(const fs::path& file, const std::vector<uint8_t>& bytes) {
    if (same_contents(file, bytes)) return true;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fileio::ReplaceOptions options;
    options.remove_stale = true;
    return fileio::write_file_atomically(file.string(), bytes, nullptr, options);
}

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: assetmaker [--list] OUTDIR [FILE...]\n"
                 "Writes the show's data files (pictures, scene, music) into OUTDIR,\n"
                 "or only the named ones (paths as --list prints them).\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        usage(stdout);
        return 0;
    }
    auto list = assets::all();
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    if (!args.empty() && args[0] == "--list") {
        for (const auto& a : list) std::printf("%s\n", a.path.c_str());
        return 0;
    }
    if (args.empty()) {
        usage(stderr);
        return 1;
    }
    fs::path outdir = args[0];
    std::vector<std::string> only(args.begin() + 1, args.end());
    for (const auto& name : only) {
        if (std::none_of(list.begin(), list.end(), [&](const auto& a) { return a.path == name; })) {
            std::fprintf(stderr, "assetmaker: no asset named %s\n", name.c_str());
            return 1;
        }
    }
    int failed = 0;
    for (const auto& a : list) {
        if (!only.empty() && std::find(only.begin(), only.end(), a.path) == only.end()) continue;
        std::vector<uint8_t> bytes = a.make();
        if (bytes.empty() || !write_file(outdir / a.path, bytes)) {
            std::fprintf(stderr, "assetmaker: cannot write %s\n", (outdir / a.path).c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
