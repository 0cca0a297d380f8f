// The container of a .glb, the document in memory and
// the files on disk.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "fileio/atomic_file.h"
#include "scene/errors.h"
#include "scene/gltf/gltf.h"
#include "scene/gltf/gltf_detail.h"

namespace gltf_detail {

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> glb(const std::string& json, const std::vector<uint8_t>& bin) {
    // Chunks are padded to 4 bytes: the JSON with spaces, the binary with zeros.
    const size_t json_size = (json.size() + 3) & ~size_t(3);
    const size_t bin_size = (bin.size() + 3) & ~size_t(3);
    const size_t total = 12 + 8 + json_size + (bin.empty() ? 0 : 8 + bin_size);
    std::vector<uint8_t> out;
    out.reserve(total);
    put_u32(out, 0x46546C67);  // "glTF"
    put_u32(out, 2);
    put_u32(out, uint32_t(total));
    put_u32(out, uint32_t(json_size));
    put_u32(out, 0x4E4F534A);  // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    out.resize(out.size() + json_size - json.size(), ' ');
    if (!bin.empty()) {
        put_u32(out, uint32_t(bin_size));
        put_u32(out, 0x004E4942);  // "BIN"
        out.insert(out.end(), bin.begin(), bin.end());
        out.resize(out.size() + bin_size - bin.size(), 0);
    }
    return out;
}

void fill_document(const std::vector<uint8_t>& main,
                   const std::vector<std::pair<std::string, std::vector<uint8_t>>>& side,
                   GltfDocument* out) {
    auto copy = [](const std::vector<uint8_t>& bytes) {
        auto* p = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
        if (!p) throw std::bad_alloc();
        if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
        return p;
    };
    out->data = copy(main);
    out->size = main.size();
    if (side.empty()) return;
    out->side_files = static_cast<GltfSideFile*>(std::calloc(side.size(), sizeof(GltfSideFile)));
    if (!out->side_files) throw std::bad_alloc();
    for (const auto& [name, bytes] : side) {
        GltfSideFile& f = out->side_files[out->num_side_files++];
        f.name = static_cast<char*>(std::malloc(name.size() + 1));
        if (!f.name) throw std::bad_alloc();
        std::memcpy(f.name, name.c_str(), name.size() + 1);
        f.data = copy(bytes);
        f.size = bytes.size();
    }
}

}  // namespace gltf_detail

void gltf_free_document(GltfDocument* document) {
    if (!document) return;
    for (int32_t i = 0; i < document->num_side_files; ++i) {
        std::free(document->side_files[i].name);
        std::free(document->side_files[i].data);
    }
    std::free(document->side_files);
    std::free(document->data);
    *document = GltfDocument{};
}

namespace {

bool ends_with_nocase(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

}  // namespace

int scene_save_gltf(const char* path, const GltfOptions* options) {
    if (!path || !options) return err_nullptr;
    const std::string out = path;
    const bool binary = ends_with_nocase(out, ".glb");
    if (!binary && !ends_with_nocase(out, ".gltf")) return err_badformat;
    // Side files are named after the file's own name without its extension, and
    // sit in its directory.
    const size_t slash = out.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : out.substr(0, slash + 1);
    const std::string leaf = out.substr(dir.size());
    const std::string stem = leaf.substr(0, leaf.size() - (binary ? 4 : 5));

    GltfDocument doc{};
    if (int err = gltf_export(options, binary ? nullptr : stem.c_str(), &doc)) return err;
    // Every file is written under a temporary name beside it (synced, removed on
    // failure, on the usual signals and by the next export when a killed one
    // left it) and renamed when all are complete.
    fileio::ReplaceOptions replace;
    replace.remove_stale = true;
    std::vector<std::unique_ptr<fileio::AtomicFile>> files;
    bool ok = true;
    auto write = [&](const std::string& name, const uint8_t* data, size_t size) {
        files.push_back(std::make_unique<fileio::AtomicFile>());
        ok = files.back()->open(name, replace) && files.back()->write(data, size);
    };
    for (int32_t i = 0; ok && i < doc.num_side_files; ++i)
        write(dir + doc.side_files[i].name, doc.side_files[i].data, doc.side_files[i].size);
    if (ok) write(out, doc.data, doc.size);
    gltf_free_document(&doc);
    // The main file is renamed last, so that it never names side files that
    // are not there yet. On failure errno holds the system's reason, and the
    // files not yet renamed are removed.
    for (size_t i = 0; ok && i < files.size(); ++i) ok = files[i]->commit();
    if (!ok) {
        const int error = errno;
        files.clear();
        errno = error;
        return err_internal;
    }
    return err_ok;
}
