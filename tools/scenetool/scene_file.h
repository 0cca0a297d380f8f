// tools/scenetool/scene_file.h: loading and saving scenes by the paths a user
// gives.
#pragma once
#include <string>

#include "scene/scene.h"

namespace scenetool {

// The engine takes a file's format from the text after the first "." of the
// name it is given, so a path such as ../scenes/truck.3ds would name none. These
// hand it the file's own name, with the file's directory made the current one
// for the call (and the previous one restored after it).

// Loads the whole scene (world and keyframer). Returns "" on success, otherwise
// the reason: the engine's error text, or the system's when the directory
// cannot be entered.
std::string load_scene(const std::string& path, Scene* scene);

// Whether a file could be saved at `path` (its directory is there and may be
// written): "" when it can, otherwise the system's reason.
std::string check_output(const std::string& path);

// Saves the scene in the format of the path's extension. The file is written
// under a temporary name in the same directory (fileio/atomic_file.h: synced,
// removed on failure and on SIGINT, SIGTERM and SIGHUP once
// fileio::remove_temporaries_on_signals is set up) and renamed over `path` only
// when complete, so a failure leaves no half-written file and an existing file
// untouched. A symbolic link at `path` stays and its file is replaced; an
// existing file keeps its permission bits. Returns "" on success, otherwise the
// reason.
std::string save_scene(const std::string& path, Scene* scene);

}  // namespace scenetool
