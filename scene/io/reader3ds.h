// scene/io/reader3ds.h: the 3DS entries of the format table.
//
// Both take a stream opened in binary mode at offset 0 and build into the
// current scene through the engine interface. They return err_ok, err_nomem,
// err_badfile (corrupted file), err_badver (version below 2) or err_internal (a
// name that resolves to no record of the kind needed).
#pragma once
#include <cstdio>

namespace io3ds {

// Materials, meshes, lights and cameras, appended to the world list in file
// order; the keyframer section is skipped.
int load_3ds_world(std::FILE* stream);

// The frame range and the keyframer nodes with their tracks, bound by name to
// the world records already loaded; the editor section is skipped.
int load_3ds_motion(std::FILE* stream);

}  // namespace io3ds
