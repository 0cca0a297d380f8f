// The commands of scenetool that print a scene: dump and info.
#include "tools/scenetool/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "scene/scene.h"
#include "tools/scenetool/frames.h"
#include "tools/scenetool/loaded_scene.h"
#include "tools/scenetool/scene_info.h"

namespace scenetool {

namespace {

// The engine options of the show (hierarchy, morph, transform): a scene is
// dumped and counted as the show would see it at frame 0.
constexpr int32_t show_options = opt_hierarchy | opt_morph | opt_transform;

// Standard output may be a full disk or a closed pipe: that is a failure too.
int finish_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "scenetool: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

// The scene of the command's one FILE, at the frame --frame names; 0, or the
// exit status after saying why not.
int open_at_frame(const CommandLine& line, LoadedScene& scene, std::optional<double>* frame) {
    if (line.operands().size() != 1)
        return line.usage(line.command() + " takes one FILE (usage: scenetool " + line.command() +
                          " [OPTIONS] FILE)");
    if (!frame_option(line, frame)) return exit_usage;
    const std::string& path = line.operands()[0];
    std::string why;
    if (!scene.load(path, &why)) {
        std::fprintf(stderr, "scenetool: cannot load %s: %s\n", path.c_str(), why.c_str());
        return 1;
    }
    if (!*frame) return 0;
    const FrameRange range = frame_range(scene.get());
    if (!range.contains(**frame)) {
        say_no_frame(path, range, **frame);
        return 1;
    }
    if (int err = evaluate_at(scene.get(), **frame)) {
        std::fprintf(stderr, "scenetool: cannot go to frame %s of %s: %s\n",
                     number_text(**frame).c_str(), path.c_str(), scene_error_text(err));
        return 1;
    }
    return 0;
}

}  // namespace

int run_dump(const CommandLine& line) {
    LoadedScene scene(show_options);
    std::optional<double> frame;
    if (int status = open_at_frame(line, scene, &frame)) return status;
    scene_dump_world();
    scene_dump_keyframer();
    return finish_output();
}

int run_info(const CommandLine& line) {
    LoadedScene scene(show_options);
    std::optional<double> frame;
    if (int status = open_at_frame(line, scene, &frame)) return status;
    print_info(stdout, line.operands()[0].c_str(), scene.get());
    if (frame) std::printf("  %-17s %s\n", "evaluated at:", number_text(*frame).c_str());
    return finish_output();
}

}  // namespace scenetool
