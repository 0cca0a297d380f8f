// The frames scenetool's commands take, read, checked and evaluated.
#include "tools/scenetool/frames.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <vector>

#include "tools/scenetool/numbers.h"

namespace scenetool {

// Takes the frames a command is asked for from option text to an evaluated scene. frame_option and
// parse_frame_steps read and check the text without needing a scene. Once one is loaded,
// frame_range gives its limits, contains tests the frame against them, and say_no_frame reports a
// miss. evaluate_at then moves the scene, and counts on the caller having made it current.
FrameRange frame_range(const Scene* scene) {
    FrameRange range;
    if (!scene || !scene->keyframer) return range;
    range.keyframed = true;
    range.first = scene->frame_start;
    // An empty range (end before start) is the one frame at its start, as the
    // viewer takes it.
    range.last = std::max(scene->frame_end, scene->frame_start);
    return range;
}

std::string frame_text(float frame) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, frame);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

void say_no_frame(const std::string& path, const FrameRange& range, double frame) {
    if (!range.keyframed)
        std::fprintf(stderr, "scenetool: %s has no frame %s: it has no keyframer, only frame 0\n",
                     path.c_str(), number_text(frame).c_str());
    else
        std::fprintf(stderr, "scenetool: %s has no frame %s: its frames are %s to %s\n",
                     path.c_str(), number_text(frame).c_str(),
                     frame_text(float(range.first)).c_str(), frame_text(float(range.last)).c_str());
}

int evaluate_at(Scene* scene, double frame) {
    if (!scene->keyframer) return err_ok;  // the same at every frame
    const float f = float(frame);
    int err = scene_set_frame(f);
    // The double is tested, not the rounded f: with a last frame of 100, a request for 100 passes
    // here, but 100.00000001, which rounds to 100 as a float, keeps its error.
    if (err == err_badframe && frame_range(scene).contains(frame)) {
        scene->frame = f;
        err = err_ok;
    }
    return err == err_ok ? scene_update() : err;
}

bool frame_option(const CommandLine& line, std::optional<double>* out) {
    const char* text = line.value("frame");
    if (!text) return true;
    double v = 0;
    if (!parse_number(text, &v)) {
        line.usage("--frame takes a number, not", text);
        return false;
    }
    *out = v;
    return true;
}

// The minimum absorbs rounding: for 0:0.3:0.1, index 3 computes a value just above 0.3, which
// frame_range's contains would refuse.
double FrameSteps::at(int64_t index) const { return std::min(first + double(index) * step, last); }

// The last frame may be fractional, since it only bounds the steps: 0:2.5:1 names 0, 1 and 2.
// Below 1e15 a double still holds every whole number exactly.
bool FrameSteps::whole() const {
    return std::floor(first) == first && std::floor(step) == step && std::fabs(first) < 1e15 &&
           std::fabs(last) < 1e15;
}

bool parse_frame_steps(const CommandLine& line, const char* option, bool with_step,
                       FrameSteps* out) {
    const char* text = line.value(option);
    if (!text) return true;
    std::vector<double> parts;
    std::string_view rest = text;
    bool ok = true;
    for (;;) {
        const size_t colon = rest.find(':');
        double v = 0;
        // Without a colon, substr takes all that is left. After a bad part the loop only goes on
        // counting, with zeros that are never used.
        ok = ok && parse_number(rest.substr(0, colon), &v);
        parts.push_back(v);
        if (colon == std::string_view::npos) break;
        rest = rest.substr(colon + 1);
    }
    const std::string shown = std::string("--") + option;
    ok = ok && parts.size() >= 2 && parts.size() <= (with_step ? 3u : 2u);
    FrameSteps steps;
    if (ok) {
        steps.first = parts[0];
        steps.last = parts[1];
        steps.step = parts.size() == 3 ? parts[2] : 1;
        ok = steps.first <= steps.last && steps.step > 0;
    }
    if (!ok) {
        line.usage(shown + (with_step ? " takes A:B or A:B:STEP with A <= B and STEP above 0, not"
                                      : " takes A:B with A <= B, not"),
                   text);
        return false;
    }
    // A little over the quotient, so that 0:0.3:0.1 ends at 0.3 although
    // 0.3 / 0.1 is a little below 3 in binary.
    const double span = (steps.last - steps.first) / steps.step;
    // Tested before the cast below, as a tiny STEP can make the quotient infinite, which no
    // int64_t can hold.
    if (!(span < double(FrameSteps::max_frames))) {
        line.usage(shown + " names more than " + std::to_string(FrameSteps::max_frames) +
                       " frames (narrow it or give a larger STEP):",
                   text);
        return false;
    }
    // The 1 counts the first frame: 0:10:4 has a span of 2.5, so three frames, 0, 4 and 8, and 10
    // is not reached.
    steps.count = int64_t(std::floor(span + 1e-9)) + 1;
    *out = steps;
    return true;
}

}  // namespace scenetool
