// The container of a .glb, the document in memory and
// the files on disk.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fileio/atomic_file.h"
#include "fileio/file_name.h"
#include "fileio/regular_file.h"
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

using fileio::ends_with_nocase;

std::string dir_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A uri of a side file as a file name: %XX decoded; empty for anything that is
// not a plain name beside the JSON (a path, a data: uri, a bad escape).
std::string side_name(const std::string& uri) {
    std::string name;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            name += uri[i];
            continue;
        }
        if (i + 2 >= uri.size() || !std::isxdigit(static_cast<unsigned char>(uri[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(uri[i + 2])))
            return {};
        name += char(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos)
        return {};
    return name;
}

// The uris of the buffers and images a .gltf names.
std::vector<nlohmann::json*> side_uris(nlohmann::json& doc) {
    std::vector<nlohmann::json*> uris;
    for (const char* key : {"buffers", "images"}) {
        auto list = doc.find(key);
        if (list == doc.end() || !list->is_array()) continue;
        for (auto& item : *list) {
            if (!item.is_object()) continue;
            auto uri = item.find("uri");
            if (uri != item.end() && uri->is_string()) uris.push_back(&*uri);
        }
    }
    return uris;
}

// The side files of the set that the .gltf at `path` names now: those named
// after `stem` (the names this writer gives), so that files of the user's own
// that a hand-made JSON points to are never touched.
std::vector<std::string> current_side_files(const std::string& path, const std::string& stem) {
    std::vector<uint8_t> bytes;
    if (!fileio::read_file(path.c_str(), &bytes)) return {};
    nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {};
    std::vector<std::string> names;
    for (nlohmann::json* uri : side_uris(doc)) {
        const std::string name = side_name(uri->get<std::string>());
        if (name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0 &&
            (name[stem.size()] == '.' || name[stem.size()] == '-'))
            names.push_back(name);
    }
    return names;
}

// A tag of the side files' contents, so that their names are unique to what
// they hold: 48 bits of FNV-1a over names and bytes, as 12 hex digits.
std::string content_tag(const GltfDocument& doc) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    for (int32_t i = 0; i < doc.num_side_files; ++i) {
        const GltfSideFile& f = doc.side_files[i];
        mix(reinterpret_cast<const uint8_t*>(f.name), std::strlen(f.name) + 1);
        const uint64_t size = f.size;
        mix(reinterpret_cast<const uint8_t*>(&size), sizeof size);
        mix(f.data, f.size);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%012llx", static_cast<unsigned long long>(h >> 16));
    return text;
}

// `name` with ".TAG" before its extension (the text from its last ".").
std::string tagged(const std::string& name, const std::string& tag) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name + "." + tag
                                    : name.substr(0, dot) + "." + tag + name.substr(dot);
}

// Writers of sets in one directory take turns: from reading the set there
// until its old side files are gone, nobody else changes it.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& dir) {
        fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;  // one that cannot be read is written without
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~DirectoryLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int fd_ = -1;
};

int save_glb(const std::string& out, const GltfOptions* options,
             const fileio::ReplaceOptions& replace) {
    GltfDocument doc{};
    if (int err = gltf_export(options, nullptr, &doc)) return err;
    const bool ok = fileio::write_file_atomically(out, doc.data, doc.size, nullptr, replace);
    const int error = errno;
    gltf_free_document(&doc);
    errno = error;
    return ok ? err_ok : err_internal;
}

// A .gltf and its side files, written as one set. The side files get names of
// their own contents (NAME.TAG.bin, NAME-MAP.TAG.png), are written first, and
// the JSON that names them replaces the old one last: a reader sees the old
// set or the new one, never the JSON of one beside a buffer of the other, and
// a failure or a signal on the way leaves the old set whole. The old set's side
// files go once the new JSON is in place.
int save_gltf_set(const std::string& out, const GltfOptions* options,
                  const fileio::ReplaceOptions& replace) {
    // Through a link the set goes beside the file the link points to, named
    // after it; a stream (a FIFO, standard output) takes the JSON, its side
    // files go beside the name given.
    const bool stream = fileio::writes_as_stream(out);
    const std::string target = stream ? out : fileio::resolve_target(out);
    if (target.empty()) return err_internal;
    const std::string dir = dir_of(target);
    std::string stem = target.substr(dir.size());
    if (ends_with_nocase(stem, ".gltf"))
        stem.resize(stem.size() - 5);
    else if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0)
        stem.resize(dot);

    GltfDocument doc{};
    if (int err = gltf_export(options, stem.c_str(), &doc)) return err;
    std::unique_ptr<GltfDocument, void (*)(GltfDocument*)> owned(&doc, gltf_free_document);
    const std::string tag = content_tag(doc);
    nlohmann::json json = nlohmann::json::parse(doc.data, doc.data + doc.size);
    for (nlohmann::json* uri : side_uris(json)) *uri = tagged(uri->get<std::string>(), tag);
    const std::string text = json.dump();

    DirectoryLock lock(dir);
    const std::vector<std::string> old =
        stream ? std::vector<std::string>{} : current_side_files(target, stem);
    auto in_old = [&old](const std::string& name) {
        return std::find(old.begin(), old.end(), name) != old.end();
    };
    std::vector<std::string> placed;  // new side files renamed into place
    std::vector<std::unique_ptr<fileio::RemovedOnSignal>> held;
    auto undo = [&] {
        const int error = errno;
        held.clear();
        for (const std::string& name : placed)
            if (!in_old(name)) ::unlink((dir + name).c_str());
        errno = error;
        return err_internal;
    };
    for (int32_t i = 0; i < doc.num_side_files; ++i) {
        const std::string name = tagged(doc.side_files[i].name, tag);
        fileio::AtomicFile file;
        if (!file.open(dir + name, replace) ||
            !file.write(doc.side_files[i].data, doc.side_files[i].size))
            return undo();
        // Known to the signal handlers before it is in place: a signal after
        // the rename takes it away again.
        if (!in_old(name)) held.push_back(std::make_unique<fileio::RemovedOnSignal>(dir + name));
        if (!file.commit()) return undo();
        placed.push_back(name);
    }
    // The new JSON in place and the old side files gone, with no signal between:
    // a set is never left with its old files beside it. A stream may wait for its
    // reader, which a signal must still end; it has no old files.
    std::optional<fileio::SignalsHeld> signals;
    if (!stream) signals.emplace();
    if (!fileio::write_file_atomically(out, text.data(), text.size(), nullptr, replace))
        return undo();
    held.clear();
    for (const std::string& name : old)
        if (std::find(placed.begin(), placed.end(), name) == placed.end()) {
            struct stat st;
            if (::lstat((dir + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                ::unlink((dir + name).c_str());
        }
    return err_ok;
}

}  // namespace

int scene_save_gltf(const char* path, const GltfOptions* options) {
    if (!path || !options) return err_nullptr;
    const std::string out = path;
    const bool binary = ends_with_nocase(out, ".glb");
    if (!binary && !ends_with_nocase(out, ".gltf")) return err_badformat;
    // Every file is written under a temporary name beside it (synced, removed on
    // failure, on the usual signals and by the next export when a killed one
    // left it) and renamed when complete. On failure errno holds the system's
    // reason.
    fileio::ReplaceOptions replace;
    replace.remove_stale = true;
    try {
        return binary ? save_glb(out, options, replace) : save_gltf_set(out, options, replace);
    } catch (const std::bad_alloc&) {
        return err_nomem;
    } catch (const nlohmann::json::exception&) {
        return err_internal;  // the export's own JSON, which always parses
    }
}
