// truck_preview: pictures of a 3DS scene through its cameras, for checking a
// scene's framing and face order by eye.
//
//   truck_preview SCENE.3ds OUT.png CAMERA FRAME [FRAME...]
//
// Loads the scene with the engine, and for each frame evaluates it through the
// camera and paints its faces the way the show does: the ground ("Box01") first
// in its own order, then every other visible face far to near by the sum of its
// corners' depths, faces nearer than the near plane left out. Faces are filled
// flat in a colour per object name, shaded by their slope to the camera. The
// frames are laid out side by side, each 320 x 200 pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "scene/scene.h"

namespace {

constexpr int width = 320, height = 200;
constexpr float near_z = 10;

struct Rgb8 {
    uint8_t r, g, b;
};

// Colours standing in for the show's textures, by object name.
struct Paint {
    const char* prefix;
    Rgb8 color;
};

constexpr Paint paints[] = {
    {"Box01", {96, 120, 64}},    {"Box06", {90, 90, 96}},       {"Box0", {230, 220, 150}},
    {"Conus", {230, 90, 30}},    {"Cylinder", {200, 200, 215}}, {"Oiltank", {210, 210, 225}},
    {"L-Ext", {140, 140, 150}},  {"Torus", {40, 40, 40}},       {"Wheel", {180, 180, 170}},
    {"SignHead", {220, 30, 30}}, {"SignBase", {120, 110, 90}},  {"TruckCcokp", {200, 30, 30}},
    {"Flag", {240, 240, 60}},    {"Smoke", {200, 200, 200}},
};

Rgb8 paint_of(const char* name) {
    for (const Paint& p : paints)
        if (name && std::strncmp(name, p.prefix, std::strlen(p.prefix)) == 0) return p.color;
    return {255, 0, 255};
}

struct Image {
    int frames;
    std::vector<uint8_t> rgb;
    Image(int n) : frames(n), rgb(static_cast<size_t>(n) * width * height * 3, 0) {}
    void set(int frame, int x, int y, Rgb8 c) {
        size_t at = (static_cast<size_t>(y) * width * frames + frame * width + x) * 3;
        rgb[at] = c.r;
        rgb[at + 1] = c.g;
        rgb[at + 2] = c.b;
    }
};

struct P2 {
    float x, y;
};

// Fills a triangle with a colour by testing pixel centres against its edges.
void fill(Image& image, int frame, P2 a, P2 b, P2 c, Rgb8 color) {
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) return;
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float w0 = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
            float w1 = (c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x);
            float w2 = (a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x);
            bool inside =
                area > 0 ? (w0 >= 0 && w1 >= 0 && w2 >= 0) : (w0 <= 0 && w1 <= 0 && w2 <= 0);
            if (inside) image.set(frame, x, y, color);
        }
}

struct Corner {
    float x, y, z;
};

Corner clip(Corner in, Corner out) {
    float r = (near_z - in.z) / (out.z - in.z);
    return {in.x + (out.x - in.x) * r, in.y + (out.y - in.y) * r, near_z};
}

void draw_face(Image& image, int frame, const Camera& camera, const Face& face, Rgb8 base) {
    Corner v[3] = {{face.pa->tpos.x, face.pa->tpos.y, face.pa->tpos.z},
                   {face.pb->tpos.x, face.pb->tpos.y, face.pb->tpos.z},
                   {face.pc->tpos.x, face.pc->tpos.y, face.pc->tpos.z}};
    // Lit by the face's slope towards the viewer, whichever way it winds.
    float ux = v[1].x - v[0].x, uy = v[1].y - v[0].y, uz = v[1].z - v[0].z;
    float wx = v[2].x - v[0].x, wy = v[2].y - v[0].y, wz = v[2].z - v[0].z;
    float nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    float light = len > 0 ? 0.45f + 0.55f * std::fabs(nz / len) : 1.0f;
    Rgb8 color{static_cast<uint8_t>(base.r * light), static_cast<uint8_t>(base.g * light),
               static_cast<uint8_t>(base.b * light)};
    std::sort(v, v + 3, [](const Corner& a, const Corner& b) { return a.z > b.z; });
    std::vector<std::array<Corner, 3>> triangles;
    if (v[0].z < near_z) return;
    if (v[2].z > near_z) {
        triangles.push_back({v[0], v[1], v[2]});
    } else if (v[1].z >= near_z) {
        Corner n1 = clip(v[0], v[2]), n2 = clip(v[1], v[2]);
        triangles.push_back({v[0], n1, v[1]});
        triangles.push_back({n2, n1, v[1]});
    } else {
        triangles.push_back({v[0], clip(v[0], v[1]), clip(v[0], v[2])});
    }
    auto project = [&](const Corner& c) {
        return P2{c.x * camera.persp_x / c.z + 160, 100 - c.y * camera.persp_y / c.z};
    };
    for (const auto& t : triangles)
        fill(image, frame, project(t[0]), project(t[1]), project(t[2]), color);
}

struct Listed {
    double key;
    const Object* object;
    const Face* face;
};

void draw_frame(Image& image, int frame, Scene* scene, const Camera& camera) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.set(frame, x, y, {150, 180, 230});
    std::vector<Listed> list;
    for (WorldNode* node = scene->world; node; node = node->next) {
        if (node->type != world_object) continue;
        const auto* object = static_cast<const Object*>(node->record);
        bool ground = object->name && std::strcmp(object->name, "Box01") == 0;
        for (int i = 0; i < object->num_faces; ++i) {
            const Face& f = object->faces[i];
            if (ground) {
                draw_face(image, frame, camera, f, paint_of(object->name));
            } else if (!(object->flags & (object_hidden | object_display_hidden))) {
                list.push_back({double(f.pa->tpos.z) + f.pb->tpos.z + f.pc->tpos.z, object, &f});
            }
        }
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const Listed& a, const Listed& b) { return a.key > b.key; });
    for (const Listed& l : list) draw_face(image, frame, camera, *l.face, paint_of(l.object->name));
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
    camera->width = 320;
    camera->height = 200;
    camera->aspect = 0.75f;
    scene_set_camera(camera);
    int frames = argc - 4;
    Image image(frames);
    for (int i = 0; i < frames; ++i) {
        scene_set_frame(static_cast<float>(std::atof(argv[4 + i])));
        scene_update();
        draw_frame(image, i, scene, *camera);
    }
    int ok =
        stbi_write_png(argv[2], width * frames, height, 3, image.rgb.data(), width * frames * 3);
    scene_free(scene);
    std::free(scene);
    return ok ? 0 : 1;
}
