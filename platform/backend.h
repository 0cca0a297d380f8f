// platform/backend.h: the back end chosen at start-up, inside the platform layer.
#pragma once
#include "platform/options.h"

namespace platform {

// The options of platform::init; the defaults (headless) when it was not called.
const Options& options();

}  // namespace platform
