// tools/scenetool/frames.h: the one frame rule of scenetool's commands.
//
// A scene's frames are its keyframer's frame_start to frame_end, both
// included, fractions too: the numbers `info` prints. The engine's
// scene_set_frame takes [frame_start, frame_end); frame_end itself, where the
// last keys are, is reached as the viewer and the export reach it, by setting
// the scene's frame before scene_update. A scene without keyframer nodes is the
// same at every frame and has the one frame 0, as the viewer shows it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "scene/scene.h"
#include "tools/scenetool/command_line.h"

namespace scenetool {

struct FrameRange {
    bool keyframed = false;  // false: the one frame 0
    double first = 0, last = 0;
    bool contains(double frame) const { return frame >= first && frame <= last; }
};

FrameRange frame_range(const Scene* scene);

// A scene's frame as `info` prints it: the shortest text that reads back as
// the same float.
std::string frame_text(float frame);

// Says on standard error that `path` has no frame `frame`, and which it has.
void say_no_frame(const std::string& path, const FrameRange& range, double frame);

// Evaluates the current scene (`scene`) at a frame within its range: the
// engine's error code.
int evaluate_at(Scene* scene, double frame);

// The value of --frame, empty when it was not given; false after a usage error.
bool frame_option(const CommandLine& line, std::optional<double>* out);

// Frames first to last, both included, every step-th: what --frames A:B[:STEP]
// names. `count` is at most max_frames.
struct FrameSteps {
    static constexpr int64_t max_frames = 1000000;
    double first = 0, last = 0, step = 1;
    int64_t count = 1;
    double at(int64_t index) const;
    // Whether every frame is a whole number (names carry frame numbers then).
    bool whole() const;
};

// Reads "A:B" (with_step false) or "A:B[:STEP]": A <= B, STEP > 0, at most
// max_frames frames. False after a usage error naming `option`.
bool parse_frame_steps(const CommandLine& line, const char* option, bool with_step,
                       FrameSteps* out);

}  // namespace scenetool
