// scene/gltf/texture_files.h: texture maps for the glTF export read from the
// files beside the scene, with the image module (library scene_gltf_images).
#pragma once
#include <cstddef>
#include <cstdint>

#include "scene/gltf/gltf.h"

// Where the map files are looked for: the scene's folder, by image::find_map's
// rule (beside the scene, else in a folder beside it). GIF goes through our
// decoder, the common formats through stb_image. A map that cannot be read is
// named on standard error with the reason, and its material keeps its colour.
struct GltfTextureFiles {
    const char* directory;  // null or "" for the current directory
};

// A GltfTextureLoader; `context` is a GltfTextureFiles.
int gltf_texture_from_file(void* context, const char* map_name, uint8_t** png, size_t* png_size);

// Sets the options' loader to read maps from `files` (which must outlive the
// export).
void gltf_use_texture_files(GltfOptions* options, GltfTextureFiles* files);
