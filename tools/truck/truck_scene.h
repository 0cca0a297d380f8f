// tools/truck/truck_scene.h: the show's truck scene, "1.3ds".
//
// A tanker truck drives along a road over the ground, past traffic cones, two
// street lamps and a flag, and brakes to a halt before a stop sign, while four
// target cameras follow it. Frames 0 to 100.
#pragma once
#include "tools/writer3ds/writer3ds.h"

namespace truck {

writer3ds::File make_truck_scene();

// Where the truck is along the road (x) at a frame.
float truck_x(float frame);

}  // namespace truck
