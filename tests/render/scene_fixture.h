// tests/render/scene_fixture.h: small in-memory scenes for the renderer's tests,
// allocated the way the file readers allocate them, and a frame buffer with
// guard bytes as the render target.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "display/display.h"
#include "render/render.h"
#include "scene/scene.h"

namespace render_test {

// A triangle by the camera-space positions (tpos) and texture coordinates of its
// corners.
struct Corner {
    float x, y, z, u = 0, v = 0;
};
struct Tri {
    Corner a, b, c;
};

// Owns one scene, one camera and one frame per test, and redirects the renderer's globals to them.
// SetUp installs the globals and TearDown puts back the render target and clears the others, so a
// test may draw at once without setup of its own.
class SceneFixture : public ::testing::Test {
protected:
    static constexpr size_t guard = 4096;
    static constexpr uint8_t background = 0xAA;
    static constexpr uint8_t guard_byte = 0x5A;
    Scene* scene = nullptr;
    Camera camera{};
    std::vector<uint8_t> memory = std::vector<uint8_t>(guard + screen_bytes + guard, guard_byte);
    // Initialised when the fixture is constructed, before SetUp redirects the global, so it holds
    // the target that was active before the test.
    RenderTarget saved_target = render_target;

    void SetUp() override {
        scene_init(opt_hierarchy | opt_morph | opt_transform);
        scene_alloc(&scene);
        scene_set_current(scene);
        camera.persp_x = 100.0f;
        camera.persp_y = 100.0f;
        active_camera = &camera;
        clear_texture_slots();
        // Fills the frame alone; the guard bytes on both sides keep the value the vector was built
        // with.
        std::fill_n(frame(), screen_bytes, background);
        render_into(frame(), screen_width, screen_height);
    }
    void TearDown() override {
        // The target has to be put back here because memory, which it points into, is destroyed
        // with the fixture right after.
        render_target = saved_target;
        active_camera = nullptr;
        clear_texture_slots();
        // The two lists hang off the scene, so they go before the Scene itself.
        scene_free_world(scene);
        scene_free_motion(scene);
        std::free(scene);
        scene_init(0);
    }

    uint8_t* frame() { return memory.data() + guard; }
    std::vector<uint8_t> pixels() { return {frame(), frame() + screen_bytes}; }
    void clear() { std::fill_n(frame(), screen_bytes, background); }
    // Counts bytes that differ from the background, so a pixel drawn in colour 0xAA would count as
    // unwritten; test colours must avoid it.
    long written_count() {
        return std::count_if(frame(), frame() + screen_bytes,
                             [](uint8_t p) { return p != background; });
    }
    // Detects writes up to 4096 bytes before or after the frame. A stray write further out, or one
    // that stores 0x5A, goes unnoticed.
    bool guards_intact() const {
        const auto intact = [](auto first, auto last) {
            return std::all_of(first, last, [](uint8_t b) { return b == guard_byte; });
        };
        return intact(memory.begin(), memory.begin() + guard) &&
               intact(memory.end() - guard, memory.end());
    }

    // Appends an object of these triangles, three vertices each, to the scene.
    Object* add_object(const char* name, const std::vector<Tri>& tris, int32_t flags = 0) {
        // calloc leaves each field not set below at zero.
        auto* object = static_cast<Object*>(std::calloc(1, sizeof(Object)));
        object->name = scene_strdup(name);
        object->flags = flags;
        object->num_faces = int32_t(tris.size());
        object->num_vertices = 3 * object->num_faces;
        object->vertices = static_cast<Vertex*>(std::calloc(object->num_vertices, sizeof(Vertex)));
        object->faces = static_cast<Face*>(std::calloc(object->num_faces, sizeof(Face)));
        for (int32_t f = 0; f < object->num_faces; ++f) {
            const Corner* corners[3] = {&tris[f].a, &tris[f].b, &tris[f].c};
            // Corners are not shared between triangles: face f owns vertices 3f to 3f + 2, so face
            // 2 uses 6, 7 and 8.
            Vertex* v = object->vertices + 3 * f;
            for (int k = 0; k < 3; ++k) {
                v[k].tpos = {corners[k]->x, corners[k]->y, corners[k]->z};
                v[k].u = corners[k]->u;
                v[k].v = corners[k]->v;
            }
            Face& face = object->faces[f];
            face.a = 3 * f;
            face.b = 3 * f + 1;
            face.c = 3 * f + 2;
            // A face names its corners twice, by index and by pointer, and both must agree. The
            // pointers go into the vertices array, so that array must not be reallocated
            // afterwards.
            face.pa = v;
            face.pb = v + 1;
            face.pc = v + 2;
        }
        scene_add_world(world_object, object);
        return object;
    }

    // Appends a camera record of this name.
    Camera* add_camera(const char* name) {
        auto* record = static_cast<Camera*>(std::calloc(1, sizeof(Camera)));
        record->name = scene_strdup(name);
        scene_add_world(world_camera, record);
        return record;
    }
};

// A texture of one colour.
inline Texture plain_texture(uint8_t colour) {
    Texture t;
    t.fill(colour);
    return t;
}

}  // namespace render_test
