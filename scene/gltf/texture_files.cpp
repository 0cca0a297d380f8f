// Finds the texture maps of a scene beside its file and reads them for the glTF export.
#include "scene/gltf/texture_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/regular_file.h"
#include "image/image_file.h"
#include "image/map_file.h"

namespace {

// glTF takes PNG and JPEG pictures as they are; a map file of either goes in
// with its own bytes, which every reader decodes to the pixels we read (and
// re-encoding them would cost more than the rest of the export).
bool taken_as_is(const std::vector<uint8_t>& b) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const bool is_png = b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0;
    const bool is_jpeg = b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
    return is_png || is_jpeg;
}

// The map file's bytes as glTF takes them: as they are, or as PNG. The picture
// is decoded either way, so that a damaged file is refused rather than embedded.
image::Status map_bytes(const std::string& path, std::vector<uint8_t>* out) {
    std::vector<uint8_t> bytes;
    image::Rgba picture;
    if (!fileio::read_file(path.c_str(), &bytes)) {
        // The reader of pictures words why, as for any map it cannot read.
        image::Status status = image::load_file(path, &picture);
        return status == image::Status::ok ? image::Status::unreadable : status;
    }
    if (image::Status status = image::decode(bytes.data(), bytes.size(), &picture);
        status != image::Status::ok)
        return status;
    if (taken_as_is(bytes)) {
        out->swap(bytes);
        return image::Status::ok;
    }
    return image::encode_png(picture, out) ? image::Status::ok : image::Status::out_of_memory;
}

}  // namespace

int gltf_texture_from_file(void* context, const char* map_name, uint8_t** png, size_t* png_size) {
    *png = nullptr;
    *png_size = 0;
    const auto* files = static_cast<const GltfTextureFiles*>(context);
    const std::string dir = files && files->directory ? files->directory : "";
    const std::string path = image::find_map(dir, map_name);
    std::vector<uint8_t> bytes;
    image::Status status = path.empty() ? image::Status::missing : map_bytes(path, &bytes);
    if (status != image::Status::ok) {
        std::fprintf(stderr, "texture %s: %s; its material keeps its colour\n", map_name,
                     image::status_text(status));
        return 1;
    }
    *png = static_cast<uint8_t*>(std::malloc(bytes.size()));
    if (!*png) return 1;
    std::memcpy(*png, bytes.data(), bytes.size());
    *png_size = bytes.size();
    return 0;
}

void gltf_use_texture_files(GltfOptions* options, GltfTextureFiles* files) {
    options->load_texture = gltf_texture_from_file;
    options->texture_context = files;
}
