// Finds the texture maps of a scene beside its file and reads them for the glTF export.
#include "scene/gltf/texture_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/map_file.h"

int gltf_texture_from_file(void* context, const char* map_name, uint8_t** png, size_t* png_size) {
    *png = nullptr;
    *png_size = 0;
    const auto* files = static_cast<const GltfTextureFiles*>(context);
    const std::string dir = files && files->directory ? files->directory : "";
    const std::string path = image::find_map(dir, map_name);
    image::Rgba picture;
    image::Status status = path.empty() ? image::Status::missing : image::load_file(path, &picture);
    std::vector<uint8_t> bytes;
    if (status == image::Status::ok && !image::encode_png(picture, &bytes))
        status = image::Status::out_of_memory;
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
