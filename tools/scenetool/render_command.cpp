// scenetool render: frames of a scene drawn by the viewer's renderer, as PNG
// or JPEG pictures.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "fileio/atomic_file.h"
#include "image/image_file.h"
#include "tools/scenetool/commands.h"
#include "tools/scenetool/frames.h"
#include "tools/scenetool/picture_output.h"
#include "tools/scenetool/progress.h"
#include "tools/scenetool/scene_view_setup.h"

namespace scenetool {

namespace {

namespace fs = std::filesystem;

// Turns a command line into picture files. run_render settles what can fail early before it draws:
// read_plan checks the options, the scene is opened, frames_in_scene checks the frames, and the
// output folder and first path are tried. Its loop then draws one frame at a time into the scene's
// view, copies it out with picture_of and writes it, and the first failed write ends the run with
// status 1.
constexpr int32_t max_side = 16384;

// What the command line asks to be drawn.
struct RenderPlan {
    std::string file;
    PictureOutput output;
    SceneViewOptions view;
    std::string camera;
    std::optional<double> frame;
    // Set only by --frames. When it is empty, `frame` gives the single frame to draw, and the
    // scene's first frame stands in when that is empty too.
    std::optional<FrameSteps> steps;
};

// 0, or the usage status after saying what is wrong.
int read_plan(const CommandLine& line, RenderPlan* plan) {
    const auto& operands = line.operands();
    if (operands.empty()) return line.usage("no scene file given");
    if (operands.size() > 1)
        return line.usage("one scene file only; extra argument", operands[1].c_str());
    plan->file = operands[0];
    if (!frame_option(line, &plan->frame) || !size_option(line, max_side, &plan->view))
        return exit_usage;
    if (line.has("frames")) {
        if (plan->frame) return line.usage("--frame and --frames cannot be used together");
        FrameSteps steps;
        if (!parse_frame_steps(line, "frames", true, &steps)) return exit_usage;
        plan->steps = steps;
    }
    const char* out = line.value("output");
    if (!out) return line.usage("no output given (-o OUT)");
    std::string why;
    if (!plan->output.parse(out, &why)) {
        if (fs::is_directory(out))
            return line.usage("-o names a folder: give " + std::string(out) +
                                  "/ for a picture per frame, or NAME.png, not",
                              out);
        return line.usage(why, out);
    }
    // A --frames list of just one frame may go to a single file. Two or more would each replace
    // the one before, because path() gives the same file for every number.
    if (plan->steps && plan->steps->count > 1 && !plan->output.numbered())
        return line.usage("-o " + std::string(out) + " is one picture, and --frames names " +
                          std::to_string(plan->steps->count) + ": give DIR/ or a name with %d");
    plan->view.square_pixels = line.has("square-pixels");
    // Stills are smoothed by default: edges without stair steps.
    plan->view.antialias = 2;
    // Runs after the default of 2 is set, so that a value it stores in the view is the one that
    // stays.
    if (!picture_options(line, &plan->view)) return exit_usage;
    if (const char* camera = line.value("camera")) plan->camera = camera;
    return 0;
}

// The frames to draw, within the scene's; false after saying which are not.
bool frames_in_scene(const RenderPlan& plan, const FrameRange& range, FrameSteps* frames) {
    *frames = plan.steps.value_or(FrameSteps{});
    if (!plan.steps) frames->first = frames->last = plan.frame.value_or(range.first);
    // Both ends are tested, so a list that starts inside the scene and runs past its last frame is
    // refused before any picture is written.
    for (double f : {frames->first, frames->last}) {
        if (!range.contains(f)) {
            say_no_frame(plan.file, range, f);
            return false;
        }
    }
    return true;
}

image::Rgba picture_of(const SceneView& view) {
    image::Rgba picture;
    picture.width = view.width();
    picture.height = view.height();
    picture.pixels.resize(size_t(picture.width) * size_t(picture.height) * 4);
    if (view.true_colour()) {
        picture.pixels = view.rgba();
        return picture;
    }
    const auto& palette = view.palette();
    const auto& pixels = view.pixels();
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Each pixel is an index into a palette of three bytes per colour: index 5 copies bytes 15
        // to 17. The fourth byte is set to 255 so that the picture is opaque.
        std::memcpy(&picture.pixels[i * 4], &palette[pixels[i] * 3u], 3);
        picture.pixels[i * 4 + 3] = 255;
    }
    return picture;
}

// A folder output is made when missing; false after saying why it cannot be.
bool make_folder(const PictureOutput& output) {
    if (!output.folder()) return true;
    std::error_code ec;
    fs::create_directories(output.text(), ec);
    // Success is judged by the folder being there, not by ec, so one that existed before passes
    // too.
    if (fs::is_directory(output.text())) return true;
    std::fprintf(stderr, "scenetool: cannot make the folder %s: %s\n", output.text().c_str(),
                 ec ? ec.message().c_str() : "a file of that name is there");
    return false;
}

}  // namespace

int run_render(const CommandLine& line) {
    RenderPlan plan;
    if (int status = read_plan(line, &plan)) return status;
    ViewedScene scene;
    if (!scene.open(plan.file, plan.view)) return 1;
    SceneView& view = scene.view();
    Camera* camera = nullptr;
    FrameSteps frames;
    // The order matters: the folder is made last, so an unknown camera or a frame outside the
    // scene leaves no new folder behind.
    if (!scene.choose_camera(plan.camera, &camera) ||
        !frames_in_scene(plan, frame_range(scene.scene()), &frames) || !make_folder(plan.output))
        return 1;
    scene.warn_of_speck(camera);
    // Pictures carry their frame's number when the frames are whole, else
    // their place in the list.
    const bool by_frame = frames.whole();
    // An output that cannot be written is said before anything is drawn.
    const std::string first_path = plan.output.path(by_frame ? int64_t(frames.first) : 0);
    if (std::string why; !fileio::can_replace(first_path, &why)) {
        const fs::path folder = fs::path(first_path).parent_path();
        // make_folder does nothing for a pattern such as frames/%04d.png, so a missing folder is
        // found here and named as the reason. An empty parent means the current directory.
        if (std::error_code ec; !folder.empty() && !fs::exists(folder, ec))
            why = "there is no folder " + folder.string();
        std::fprintf(stderr, "scenetool: cannot write %s: %s\n", first_path.c_str(), why.c_str());
        return 1;
    }
    Progress progress("frames", frames.count, line.has("quiet"));
    for (int64_t n = 0; n < frames.count; ++n) {
        const double frame = frames.at(n);
        view.draw(float(frame), camera);
        // Frames 10, 12 and 14 give pictures numbered 10, 12 and 14. Frames 0, 0.5 and 1 are
        // numbered 0, 1 and 2, since cutting 0.5 to an integer would give 0 again and replace the
        // first picture.
        const std::string path = plan.output.path(by_frame ? int64_t(frame) : n);
        std::string why;
        if (!write_picture(picture_of(view), plan.output.format(), path, !plan.output.numbered(),
                           &why)) {
            // Ends the progress line first, so that the error does not run on from it.
            progress.finish();
            std::fprintf(stderr, "scenetool: cannot write %s: %s\n", path.c_str(), why.c_str());
            return 1;
        }
        progress.advance();
    }
    return 0;
}

}  // namespace scenetool
