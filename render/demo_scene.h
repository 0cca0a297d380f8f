// render/demo_scene.h: the show's one scene, its cameras and its textures.
//
// Before the 3D part the show loads the truck scene "1.3ds" into the engine,
// prepares its cameras for the 320 x 200 screen, loads the nine textures into the
// texture bank and gives every object its texture slot by name.
#pragma once
#include <cstdint>

#include "scene/records.h"

// The Scene that holds the show's scene file; allocated by the first load and
// never replaced.
extern Scene* demo_scene;
// The camera the renderer projects through. Whenever it changes, the same record
// goes to scene_set_camera, so that the engine transforms the vertices into the
// space of this camera. Null when the scene has no usable camera: nothing is
// drawn then.
extern Camera* active_camera;
// Whether the loaded scene has the camera the show starts from, "Camera01" or
// "rolli". Without it the scene is not drawn: the 3D passes show their background.
extern bool demo_cameras_ready;

// Loads "1.3ds" with its cameras, the nine textures (the palette of the last one,
// "TEXTURE\T-STOP.GIF", stays in the DAC) and the slot of every object.
void setup_demo_scene();

// Starts the engine (hierarchy, morph, transform), loads the scene file `name`
// (a DOS-style name in the data directory) into demo_scene, makes it current and
// prepares its cameras. Load errors are printed and the set-up goes on with
// whatever the engine holds.
void load_demo_scene(const char* name);

// Cameras "Camera01" to "Camera04" (or "rolli" in place of a missing "Camera01")
// of the current scene are set up for the 320 x 200 screen, and "Camera01" is
// made active when it exists, otherwise the last of "Camera02" to "Camera04"
// that exists, or "rolli". Returns false when neither "Camera01" nor "rolli"
// exists.
bool prepare_demo_cameras();

// The picture the texture of `slot` (0 to 8) is loaded from.
const char* texture_file(int32_t slot);

// The slot of the texture an object of this name is drawn with.
int32_t texture_slot_for_name(const char* name);

// Frees the world and keyframer lists of demo_scene, saying so on standard
// output.
void free_demo_scene();

// Takes the camera called `name` of the current scene as active_camera and gives
// active_camera to the engine. Without such a camera the active one stays. Returns
// whether the camera was found.
bool select_camera(const char* name);
