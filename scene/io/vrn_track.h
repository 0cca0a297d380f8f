// scene/io/vrn_track.h: reading one stored track of the native format.
#pragma once
#include "scene/io/vrn_format.h"
#include "scene/io/vrn_load.h"

namespace vrn {

// Reads a track of `form` and sets it up for evaluation. A key count of 0 gives
// null (an empty slot). 0, 3 when cut or when the count exceeds what the body
// can hold, 1 when out of memory; nothing stays allocated on failure.
int read_track(Reader& r, TrackForm form, Track** out);

}  // namespace vrn
