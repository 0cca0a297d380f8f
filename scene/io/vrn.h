// scene/io/vrn.h: the native scene format, the "VRN" entries of the format
// table.
//
// The file holds the engine's records directly: a 12-byte header ("VN", two zero
// bytes, version 1, flags 1, or 3 with a keyframer section), then one chunk per
// world record in world-list order, then, with flag 2, a frames chunk and one
// chunk per keyframer node in list order. A chunk is a 16-bit id and the 32-bit
// length of its body, then the body. All numbers are little-endian.
#pragma once
#include <cstdio>

namespace vrn {

// Writes the current scene. err_ok; err_notloaded when its world list is empty;
// err_internal without a current scene, when a write fails (a full disk, a
// stream that takes no writes) or a record is too big for a chunk (4 GB);
// err_badname for a name longer than the loaders take (63 bytes); err_nomem when
// out of memory. The file is written in one piece at the end,
// so a failure before that writes nothing.
int save_vrn(std::FILE* stream);

// Append the file's world records, or its frame range and keyframer nodes, to
// the current scene; each skips the other's chunks. err_ok; err_nomem when out of
// memory; err_badfile for a file that is cut or malformed (a count larger than the bytes left, a
// name longer than 63 bytes, a face index outside the vertex list, a dummy with
// geometry); err_notloaded without a current scene.
int load_vrn_world(std::FILE* stream);
int load_vrn_motion(std::FILE* stream);

}  // namespace vrn
