// truck_preview: pictures of a 3DS scene through its cameras, for checking a
// scene's framing and face order by eye.
//
//   truck_preview SCENE.3ds OUT.png CAMERA FRAME [FRAME...]
//
// Loads the scene with the engine and draws each frame through the camera with
// the show's renderer: the ground ("Box01") first in its own order, then every
// other visible face far to near, cut at the near plane, each filled with the
// texture slot the show gives its object. In place of the show's textures each
// slot is a checkerboard in a colour of its own, so that faces and their texture
// coordinates can be told apart. The frames are laid out side by side, each
// 320 x 200 pixels.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <string>

#include "fileio/atomic_file.h"
#include "image/png_write.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

constexpr int width = 320, height = 200;
constexpr uint8_t sky = 255;

struct Rgb8 {
    uint8_t r, g, b;
};

// The colour of each texture slot: wheels, chrome, red, tyres, metal, ground,
// lights, road, stop sign.
constexpr Rgb8 slot_colours[texture_slots] = {
    {180, 180, 170}, {200, 200, 215}, {200, 30, 30}, {40, 40, 40},  {140, 140, 150},
    {96, 120, 64},   {230, 220, 150}, {90, 90, 96},  {220, 30, 30},
};

// Palette index 2 * slot is the slot's colour, 2 * slot + 1 a darker shade of it.
std::array<Rgb8, 256> palette() {
    std::array<Rgb8, 256> p{};
    for (int s = 0; s < texture_slots; ++s) {
        const Rgb8 c = slot_colours[s];
        p[2 * s] = c;
        p[2 * s + 1] = {uint8_t(c.r * 3 / 4), uint8_t(c.g * 3 / 4), uint8_t(c.b * 3 / 4)};
    }
    p[sky] = {150, 180, 230};
    return p;
}

void make_checker_textures() {
    for (int s = 0; s < texture_slots; ++s)
        for (int v = 0; v < texture_size; ++v)
            for (int u = 0; u < texture_size; ++u)
                texture_bank[s][v * texture_size + u] = uint8_t(2 * s + ((u / 32 + v / 32) & 1));
}

void assign_slots(Scene* scene) {
    clear_texture_slots();
    for (WorldNode* node = scene->world; node; node = node->next) {
        if (node->type != world_object) continue;
        const auto* object = static_cast<const Object*>(node->record);
        set_texture_slot(object, texture_slot_for_name(object->name));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: truck_preview SCENE.3ds OUT.png CAMERA FRAME [FRAME...]\n");
        return 2;
    }
    scene_init(opt_hierarchy | opt_morph | opt_transform);
    Scene* scene;
    scene_alloc(&scene);
    if (int err = scene_load(argv[1], scene)) {
        std::fprintf(stderr, "truck_preview: %s: %s\n", argv[1], scene_error_text(err));
        return 1;
    }
    scene_set_current(scene);
    WorldNode* node;
    scene_find_by_name(argv[3], &node);
    if (!node || node->type != world_camera) {
        std::fprintf(stderr, "truck_preview: no camera %s\n", argv[3]);
        return 1;
    }
    auto* camera = static_cast<Camera*>(node->record);
    camera->width = width;
    camera->height = height;
    camera->aspect = 0.75f;
    scene_set_camera(camera);
    active_camera = camera;
    make_checker_textures();
    assign_slots(scene);

    const int frames = argc - 4;
    const std::array<Rgb8, 256> colours = palette();
    std::vector<uint8_t> frame(width * height);
    // The frames side by side in one picture of the renderer's palette indices.
    const size_t strip_width = static_cast<size_t>(frames) * width;
    std::vector<uint8_t> strip(strip_width * height);
    render_into(frame.data(), width, height);
    for (int i = 0; i < frames; ++i) {
        scene_set_frame(static_cast<float>(std::atof(argv[4 + i])));
        scene_update();
        std::fill(frame.begin(), frame.end(), sky);
        draw_ground();
        build_draw_list();
        draw_sorted_faces();
        for (int y = 0; y < height; ++y)
            std::copy_n(&frame[size_t(y) * width], width,
                        &strip[size_t(y) * strip_width + size_t(i) * width]);
    }
    std::array<uint8_t, 768> rgb;
    for (size_t c = 0; c < colours.size(); ++c) {
        rgb[c * 3] = colours[c].r;
        rgb[c * 3 + 1] = colours[c].g;
        rgb[c * 3 + 2] = colours[c].b;
    }
    image::IndexedView picture;
    picture.width = static_cast<int32_t>(strip_width);
    picture.height = height;
    picture.pixels = strip.data();
    picture.colours = rgb.data();
    std::vector<uint8_t> png;
    std::string why;
    const bool ok =
        image::encode_png(picture, &png) && fileio::write_file_atomically(argv[2], png, &why);
    if (!ok)
        std::fprintf(stderr, "truck_preview: cannot write %s%s%s\n", argv[2],
                     why.empty() ? "" : ": ", why.c_str());
    clear_texture_slots();
    scene_free(scene);
    std::free(scene);
    return ok ? 0 : 1;
}
