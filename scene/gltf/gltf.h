// scene/gltf/gltf.h: the current scene, as the engine evaluates it, written as
// glTF 2.0 (library scene_gltf).
//
// What is written: every object with geometry as a mesh (the engine's positions,
// normals and mapping coordinates, one primitive per material), the keyframer
// hierarchy as glTF nodes, cameras (perspective), omni and spot lights
// (KHR_lights_punctual) and the materials (pbrMetallicRoughness, with a texture
// map embedded as PNG when a texture loader supplies it).
//
// Axes: the engine holds a file's axes with y and z exchanged; glTF's +Y is up
// and it is right-handed. A point (x, y, z) of the engine is (x, y, -z) in glTF,
// which is the usual (x, z, -y) of the file's own Z-up axes; mesh-local and world
// coordinates alike.
//
// Motion: glTF has no TCB splines or ease curves, so the engine's tracks are
// evaluated at the frames of the range (an object's own tracks at the frames
// around their keys where a segment is a straight line or a slerp, which a
// reader reproduces exactly, and at every frame where it bends; cameras and
// lights that change at every frame) and the results are written as LINEAR samplers
// (translation, rotation, scale, morph weights), hide tracks as STEP scale 0 or 1
// on a node that carries the mesh alone, and field-of-view and light-colour
// tracks through KHR_animation_pointer (which not every reader supports). A
// curve that stays constant is written as the node's own value with no samples;
// samples on a straight line between their neighbours (within 1e-6 of the scene
// size) are dropped.
//
// Evaluating moves the scene through its frames; on return it is evaluated at
// the frame it was at before. The engine's options apply: parent links become
// glTF parents with opt_hierarchy, morph tracks become morph targets with
// opt_morph, and normals are written when the scene has them (opt_normals at
// load).
#pragma once
#include <cstddef>
#include <cstdint>

// Supplies a texture map as PNG or JPEG (told apart by JPEG's signature): the
// map's file name as the material holds it in, a malloc'd picture out (freed by
// the writer with free()). Returns 0 on success; anything else leaves the
// material with its colour.
typedef int (*GltfTextureLoader)(void* context, const char* map_name, uint8_t** png,
                                 size_t* png_size);

// The most frames one export samples (one sample per frame of the range):
// a longer range is refused unless GltfOptions narrows it.
enum { gltf_max_samples = 1000000 };

struct GltfOptions {
    float fps;             // frames per second of the samples' times; 30 by default
    int32_t frames_given;  // 0: the scene's own frame range
    float first_frame;     // with frames_given: the frames sampled, both included
    float last_frame;
    int32_t animation;               // 0: the scene at the first frame only, no animation
    float aspect;                    // the cameras' aspect ratio (width / height); 4:3 by default
    GltfTextureLoader load_texture;  // null: every material keeps its colour
    void* texture_context;           // passed to load_texture
};

// One file that belongs with a .gltf: the buffer or an image.
struct GltfSideFile {
    char* name;  // the file's name, relative to the .gltf
    uint8_t* data;
    size_t size;
};

// A written scene in memory.
struct GltfDocument {
    uint8_t* data;  // the .glb file, or the .gltf JSON
    size_t size;
    GltfSideFile* side_files;  // the files the JSON names (none for .glb)
    int32_t num_side_files;
};

// The defaults above; animation on, the scene's range.
void gltf_default_options(GltfOptions* options);

// Writes the current scene into `out` (freed with gltf_free_document). With a
// null `stem` it is one .glb with everything inside; otherwise .gltf JSON whose
// buffer is a side file "<stem>.bin" and whose images are side files
// "<stem>-<name>.png" (".jpg" for a JPEG map). err_ok; err_notloaded without a
// current scene or world records; err_badparam for options out of range (fps not
// above 0, the last frame before the first, an aspect not above 0); err_badframe
// for frames outside the scene's range or more than gltf_max_samples of them;
// err_nomem when out of memory. On failure `out` is left empty.
int gltf_export(const GltfOptions* options, const char* stem, GltfDocument* out);
void gltf_free_document(GltfDocument* document);

// gltf_export into a file: ".glb" or ".gltf" at the end of `path` (any case;
// else err_badformat). Every file is written under a temporary name and renamed when
// complete, so a failure leaves no partial file and existing ones untouched; a
// device, FIFO or socket at `path` is written into instead. A .gltf is written
// as one set with its side files, which go beside the file `path` names (its
// links followed) and are named after it with a tag of their contents
// ("NAME.TAG.bin", "NAME-MAP.TAG.png"): the JSON replaces the old one last, a
// reader never sees the JSON of one export beside a buffer of another, and the
// old set's side files go once the new JSON is in place. Writers of sets in one
// directory take turns. err_internal when a file cannot be written, errno then
// holding the reason; err_nomem when out of memory.
int scene_save_gltf(const char* path, const GltfOptions* options);
