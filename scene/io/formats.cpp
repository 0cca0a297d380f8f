// The table of scene file formats, chosen by the file name's extension.
#include "scene/io/reader3ds.h"
#include "scene/io/vrn.h"
#include "scene/scene.h"

const SceneFormat scene_formats[2] = {
    {"3DS", io3ds::load_3ds_world, io3ds::load_3ds_motion, nullptr},
    {"VRN", vrn::load_vrn_world, vrn::load_vrn_motion, vrn::save_vrn},
};
