// platform/host/window_keys.h: the window's keys as the PC keyboard's scan codes.
#pragma once
#include <SDL.h>

#include "platform/key_names.h"

namespace platform {

// The set-1 key at the place of `code` on the keyboard; false for keys the PC
// keyboard of the show's time did not have.
bool scan_key_of(SDL_Scancode code, ScanKey* key);

}  // namespace platform
