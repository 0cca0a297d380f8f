// Setting up the show's scene: the scene file, its cameras, the textures and the
// slot of every object.
#include "render/demo_scene.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "gifload/gif_load.h"
#include "platform/files.h"
#include "render/texture_bank.h"
#include "scene/scene.h"

Scene* demo_scene = nullptr;
Camera* active_camera = nullptr;
bool demo_cameras_ready = false;

namespace {

constexpr const char* scene_file = "1.3ds";

constexpr const char* texture_files[texture_slots] = {
    "TEXTURE\\T-JANT.GIF",  "TEXTURE\\T-SHINY.GIF", "TEXTURE\\T-RED.GIF",
    "TEXTURE\\T-TORUS.GIF", "TEXTURE\\T-METAL.GIF", "TEXTURE\\T-GRND.GIF",
    "TEXTURE\\T-LIGHT.GIF", "TEXTURE\\T-ROAD.GIF",  "TEXTURE\\T-STOP.GIF",
};

// The rows are tried in order and the first with a name equal to the object's,
// byte for byte, gives its slot; every other name gets the ground texture.
struct SlotRow {
    const char* names[4];  // unused entries are null
    int32_t slot;
};

constexpr SlotRow slot_table[] = {
    {{"Box01"}, 5},
    {{"Box04", "Box05"}, 6},
    {{"Box06"}, 7},
    {{"Conus01", "Conus02", "Conus03"}, 2},
    {{"Cylinder01"}, 1},
    {{"L-Ext01", "L-Ext03"}, 4},
    {{"Oiltank01"}, 1},
    {{"TorusFront", "TorusFron0", "TorusBackL", "TorusBackR"}, 3},
    {{"WheelFront", "WheelFron0", "WheelBackL", "WheelBackR"}, 0},
    {{"SignBase01"}, 5},
    {{"SignHead01"}, 8},
    {{"TruckCcokp"}, 2},
};

constexpr const char* prepared_cameras[] = {"Camera02", "Camera03", "Camera04"};
constexpr const char* main_camera = "Camera01";
constexpr const char* fallback_camera = "rolli";

// The camera of that name in the current scene. A name may also belong to an
// object, a light or a material; only a camera record may be taken as one.
Camera* find_camera(const char* name) {
    WorldNode* node = nullptr;
    scene_find_by_name(name, &node);
    if (node == nullptr || node->type != world_camera) return nullptr;
    return static_cast<Camera*>(node->record);
}

void fit_to_screen(Camera* camera) {
    if (camera == nullptr) return;
    camera->width = 320.0f;
    camera->height = 200.0f;
    camera->aspect = 0.75f;
}

void take_camera(const char* name) {
    if (Camera* camera = find_camera(name)) active_camera = camera;
}

void assign_texture_slots() {
    clear_texture_slots();
    if (demo_scene == nullptr) return;
    for (WorldNode* node = demo_scene->world; node != nullptr; node = node->next) {
        if (node->type != world_object) continue;
        const Object* object = static_cast<const Object*>(node->record);
        set_texture_slot(object, texture_slot_for_name(object->name));
    }
}

}  // namespace

const char* texture_file(int32_t slot) { return texture_files[slot]; }

int32_t texture_slot_for_name(const char* name) {
    if (name == nullptr) return ground_slot;
    for (const SlotRow& row : slot_table)
        for (const char* row_name : row.names)
            if (row_name != nullptr && std::strcmp(row_name, name) == 0) return row.slot;
    return ground_slot;
}

bool select_camera(const char* name) {
    Camera* camera = find_camera(name);
    if (camera != nullptr) active_camera = camera;
    scene_set_camera(active_camera);
    return camera != nullptr;
}

bool prepare_demo_cameras() {
    active_camera = find_camera(main_camera);
    if (active_camera == nullptr) active_camera = find_camera(fallback_camera);
    const bool found = active_camera != nullptr;
    fit_to_screen(active_camera);
    // A missing name leaves the previous camera active, which is then fitted again.
    for (const char* name : prepared_cameras) {
        take_camera(name);
        fit_to_screen(active_camera);
    }
    take_camera(main_camera);
    scene_set_camera(active_camera);
    return found;
}

void load_demo_scene(const char* name) {
    scene_init(opt_hierarchy | opt_morph | opt_transform);
    if (demo_scene == nullptr) scene_alloc(&demo_scene);
    // By its path in the data directory: the engine takes the format from the
    // file's own name, whatever the directories are called.
    const std::string file = platform::resolve_path(name);
    int result = scene_load_world(file.c_str(), demo_scene);
    if (result != 0) std::printf("error(after):%s\n", scene_error_text(result));
    result = scene_load_motion(file.c_str(), demo_scene);
    if (result != 0) std::printf("error(after): %s\n", scene_error_text(result));
    scene_set_current(demo_scene);
    demo_cameras_ready = prepare_demo_cameras();
    if (!demo_cameras_ready)
        std::printf("%s has no camera \"%s\" or \"%s\": the 3D part shows only its background\n",
                    name, main_camera, fallback_camera);
}

void setup_demo_scene() {
    load_demo_scene(scene_file);
    for (int32_t slot = 0; slot < texture_slots; ++slot)
        gif_load(texture_files[slot], texture_bank[slot].data(), texture_bank[slot].size(), 1,
                 nullptr, nullptr);
    assign_texture_slots();
}

void free_demo_scene() {
    std::printf("freeing world\n");
    scene_free_world(demo_scene);
    std::printf("freeing motion\n");
    scene_free_motion(demo_scene);
    std::printf("OK!\n");
}
