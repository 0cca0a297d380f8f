// The two drawing passes of a frame: the ground in stored order, then every other
// visible face through the depth-sorted draw list.
#include "render/draw_list.h"

#include <cstring>
#include <utility>

#include "render/render_work.h"
#include "render/truncate.h"
#include "scene/engine.h"

DrawList draw_list;

namespace {

// The ground is drawn first, apart from the list and whatever its flags: it lies
// under everything else.
constexpr const char* ground_name = "Box01";
constexpr int32_t not_drawn = object_hidden | object_display_hidden;
// Offsets the sum of three depths so that keys of faces within a few million
// units of the camera are positive.
constexpr double key_offset = 16777216.0;

bool is_ground(const Object& object) {
    return object.name != nullptr && std::strcmp(object.name, ground_name) == 0;
}

// Calls `visit` with every object of the current scene's world list, in order.
template <class Visit>
void for_each_object(Visit visit) {
    Scene* scene = nullptr;
    scene_get_current(&scene);
    if (scene == nullptr) return;
    for (WorldNode* node = scene->world; node != nullptr; node = node->next)
        if (node->type == world_object) visit(*static_cast<Object*>(node->record));
}

int32_t depth_key(const Face& face) {
    return truncate_to_int32(double(face.pa->tpos.z) + double(face.pb->tpos.z) +
                             double(face.pc->tpos.z) + key_offset);
}

}  // namespace

void draw_ground() {
    for_each_object([](Object& object) {
        if (!is_ground(object)) return;
        for (int32_t face = 0; face < object.num_faces; ++face) draw_face(&object, face);
    });
}

void build_draw_list() {
    int32_t count = 0;
    for_each_object([&count](Object& object) {
        if ((object.flags & not_drawn) != 0 || is_ground(object)) return;
        // A scene with more faces than the list holds loses its last faces
        // rather than writing past the arrays.
        for (int32_t face = 0; face < object.num_faces && count < draw_list_capacity; ++face) {
            draw_list.keys[count] = depth_key(object.faces[face]);
            draw_list.entries[count] = {face, &object};
            ++count;
        }
    });
    render_work.faces_listed += count;
    draw_list.last = count - 1;
    if (draw_list.last > 0) sort_draw_list(0, draw_list.last);
}

void sort_draw_list(int32_t lo, int32_t hi) {
    int32_t* key = draw_list.keys;
    DrawListEntry* entry = draw_list.entries;
    // Recursion on the left part only; the right part is taken by the loop.
    for (;;) {
        int32_t i = lo;
        int32_t j = hi;
        const int32_t pivot = key[(lo + hi) >> 1];
        render_work.sort_steps += hi - lo + 1;
        while (i <= j) {
            while (key[i] < pivot) ++i;
            while (pivot < key[j]) --j;
            if (i <= j) {
                std::swap(key[i], key[j]);
                std::swap(entry[i], entry[j]);
                ++i;
                --j;
            }
        }
        if (lo < j) sort_draw_list(lo, j);
        if (i >= hi) return;
        lo = i;
    }
}

void draw_sorted_faces() {
    for (int32_t n = draw_list.last; n >= 0; --n)
        draw_face(draw_list.entries[n].object, draw_list.entries[n].face);
}
