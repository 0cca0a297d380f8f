// scene/io/track_chunk.h: the key tracks of the 3DS keyframer.
#pragma once
#include <cstdint>

#include "scene/io/chunk_walk.h"

namespace io3ds {

// Reads a track chunk of TrackKind `kind`, sets its splines up and files it into
// the node whose header came last. A track that no node takes (one before any
// node header, or a kind the node has no slot for) is dropped, and one that
// replaces an earlier track of the same node frees it.
int read_track_chunk(Walk& walk, int32_t kind);

}  // namespace io3ds
