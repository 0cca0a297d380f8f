// The show's 3D scene, "1.3ds" at the root of the data directory.
#include "tools/truck/truck_scene.h"
#include "tools/assetmaker/asset.h"
#include "tools/writer3ds/writer3ds.h"

namespace {

std::vector<uint8_t> make_truck_scene_file() {
    return writer3ds::write_file(truck::make_truck_scene());
}

KELPO_ASSET("1.3ds", make_truck_scene_file);

}  // namespace
