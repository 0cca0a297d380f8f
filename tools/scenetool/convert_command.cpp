// scenetool convert: scene files written in another format, one or many at
// once on several threads, each thread with its own engine state.
#include <strings.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "fileio/file_name.h"
#include "scene/gltf/gltf.h"
#include "scene/gltf/texture_files.h"
#include "scene/scene.h"
#include "tools/scenetool/commands.h"
#include "tools/scenetool/frames.h"
#include "tools/scenetool/loaded_scene.h"
#include "tools/scenetool/numbers.h"
#include "tools/scenetool/progress.h"
#include "tools/scenetool/scene_file.h"

namespace scenetool {

namespace {

namespace fs = std::filesystem;

// A convert loads without the hierarchy: the load evaluates frame 0, and a
// camera or light without a position track under a parent would otherwise be
// saved moved by its parent, and be moved once more by every later update.
constexpr int32_t convert_options = 0;

// glTF is written from the engine's evaluation at every frame, with the
// hierarchy and morphs as the show applies them, and the normals the engine
// computes at load.
constexpr int32_t gltf_options = opt_hierarchy | opt_morph | opt_normals;

constexpr double min_fps = 0.001, max_fps = 1000;
constexpr double min_aspect = 0.01, max_aspect = 100;

using fileio::ends_with_nocase;

bool is_gltf(const std::string& path) {
    return ends_with_nocase(path, ".glb") || ends_with_nocase(path, ".gltf");
}

bool is_scene_output(const std::string& path) {
    return is_gltf(path) || ends_with_nocase(path, ".vrn");
}

// The glTF options of the command line; false after a usage error.
bool read_gltf_options(const CommandLine& line, GltfOptions* out,
                       std::optional<FrameSteps>* frames) {
    gltf_default_options(out);
    double fps = out->fps;
    if (!line.number("fps", min_fps, max_fps, &fps)) return false;
    out->fps = float(fps);
    if (line.has("no-animation")) out->animation = 0;
    if (line.has("frames")) {
        FrameSteps steps;
        if (!parse_frame_steps(line, "frames", false, &steps)) return false;
        *frames = steps;
        out->frames_given = 1;
        out->first_frame = float(steps.first);
        out->last_frame = float(steps.last);
    }
    if (const char* text = line.value("aspect")) {
        double w = 0, h = 1;
        const bool read = parse_number_pair(text, ':', &w, &h) || parse_number(text, &w);
        const double aspect = h > 0 ? w / h : 0;
        if (!read || !(w > 0) || !(h > 0) || !(aspect >= min_aspect && aspect <= max_aspect)) {
            line.usage("--aspect takes W:H or a number, from 1:100 to 100:1, not", text);
            return false;
        }
        out->aspect = float(aspect);
    }
    return true;
}

// One conversion; "" when done, else the reason (the file is left as it was).
struct Job {
    std::string in, out;  // as given, for messages
    // What the work opens: absolute when several threads work, since a load
    // through a directory with dots in its name changes the current directory
    // for a moment (scene_file.h).
    std::string in_path, out_path;
    const GltfOptions* gltf = nullptr;
    std::optional<FrameSteps> frames;
};

std::string write_gltf(const Job& job) {
    LoadedScene scene(gltf_options);
    std::string why;
    if (!scene.load(job.in_path, &why)) return "cannot load " + job.in + ": " + why;
    if (job.frames) {
        const FrameRange range = frame_range(scene.get());
        for (double f : {job.frames->first, job.frames->last})
            if (!range.contains(f))
                return job.in + " has no frame " + number_text(f) + ": its frames are " +
                       (range.keyframed
                            ? number_text(range.first) + " to " + number_text(range.last)
                            : std::string("none"));
    }
    GltfOptions options = *job.gltf;
    const std::string dir = fs::path(job.in_path).parent_path().string();
    GltfTextureFiles files{dir.c_str()};
    gltf_use_texture_files(&options, &files);
    errno = 0;
    const int err = scene_save_gltf(job.out_path.c_str(), &options);
    if (err == err_ok) return "";
    float start = 0, end = 0;
    if (err == err_badframe && !options.frames_given && scene_get_frames(&start, &end) == err_ok &&
        double(end) - double(start) >= double(gltf_max_samples)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "its frames %g to %g are more than the %d one export samples; choose fewer "
                      "with --frames A:B",
                      double(start), double(end), int(gltf_max_samples));
        return "cannot save " + job.out + ": " + text;
    }
    // The export's code says only "internal error" for a file it could not
    // write; errno holds the system's reason.
    const char* reason = err != err_internal ? scene_error_text(err)
                         : errno != 0        ? std::strerror(errno)
                                             : "the file cannot be written there";
    return "cannot save " + job.out + ": " + reason;
}

std::string convert_one(const Job& job) {
    // An output that cannot be written is said before the input is read.
    if (std::string why = check_output(job.out_path); !why.empty())
        return "cannot save " + job.out + ": " + why;
    if (is_gltf(job.out)) return write_gltf(job);
    LoadedScene scene(convert_options);
    std::string why;
    if (!scene.load(job.in_path, &why)) return "cannot load " + job.in + ": " + why;
    why = save_scene(job.out_path, scene.get());
    return why.empty() ? "" : "cannot save " + job.out + ": " + why;
}

// The jobs of `convert IN... -o DIR`: each IN into DIR under its own name with
// the format's extension. False after saying what is wrong.
bool plan_batch(const CommandLine& line, const std::string& dir, const char* format,
                std::vector<Job>* jobs) {
    std::map<std::string, std::string> taken;  // output -> its input
    for (const std::string& in : line.operands()) {
        const std::string out =
            (fs::path(dir) / fs::path(in).filename().replace_extension(format)).string();
        if (auto [at, fresh] = taken.emplace(out, in); !fresh) {
            std::fprintf(stderr, "scenetool: %s and %s would both be written to %s\n",
                         at->second.c_str(), in.c_str(), out.c_str());
            return false;
        }
        Job job;
        job.in = in;
        job.out = out;
        jobs->push_back(job);
    }
    return true;
}

int run_jobs(std::vector<Job>& jobs, int64_t threads, bool quiet) {
    const bool several = threads > 1 && jobs.size() > 1;
    auto working = [several](const std::string& path) {
        std::error_code ec;
        const fs::path absolute = several ? fs::absolute(path, ec) : fs::path(path);
        return ec ? path : absolute.string();
    };
    for (Job& job : jobs) {
        job.in_path = working(job.in);
        job.out_path = working(job.out);
    }
    std::vector<std::string> failures(jobs.size());
    std::atomic<size_t> next{0};
    // Counted in files: a line for one file would say nothing until it is done.
    Progress progress("files", int64_t(jobs.size()), quiet || jobs.size() == 1);
    auto work = [&]() {
        for (size_t i; (i = next++) < jobs.size();) {
            failures[i] = convert_one(jobs[i]);
            progress.advance();
        }
    };
    std::vector<std::thread> pool;
    // Threads that cannot be started (a small address-space limit, a process
    // limit) leave the files to those that were, down to this one.
    try {
        for (int64_t t = 1; t < threads && size_t(t) < jobs.size(); ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& t : pool) t.join();
    progress.finish();
    size_t failed = 0;
    for (const std::string& f : failures) failed += !f.empty();
    if (jobs.size() == 1 && failed) {
        std::fprintf(stderr, "scenetool: %s\n", failures[0].c_str());
        return 1;
    }
    if (jobs.size() > 1 && (failed || !quiet))
        std::fprintf(stderr, "scenetool: %zu of %zu files converted, %zu failed%s\n",
                     jobs.size() - failed, jobs.size(), failed, failed ? ":" : "");
    for (const std::string& f : failures)
        if (!f.empty() && jobs.size() > 1) std::fprintf(stderr, "  %s\n", f.c_str());
    return failed ? 1 : 0;
}

}  // namespace

int run_convert(const CommandLine& line) {
    GltfOptions gltf;
    std::optional<FrameSteps> frames;
    if (!read_gltf_options(line, &gltf, &frames)) return exit_usage;
    const bool gltf_option =
        line.has("fps") || line.has("frames") || line.has("aspect") || line.has("no-animation");
    int64_t threads = std::max(1u, std::thread::hardware_concurrency());
    if (!line.whole("jobs", 1, 1024, &threads)) return exit_usage;
    const char* dir = line.value("output");
    const char* to = line.value("to");
    std::vector<Job> jobs;
    const auto& operands = line.operands();
    if (!dir) {
        if (to || line.has("jobs")) return line.usage("--to and --jobs go with -o DIR");
        if (operands.size() != 2)
            return line.usage(
                "convert takes IN OUT or IN... -o DIR (usage: scenetool convert IN OUT)");
        jobs.emplace_back();
        jobs.back().in = operands[0];
        jobs.back().out = operands[1];
    } else if (operands.empty()) {
        return line.usage("convert -o DIR takes the files to convert (IN...)");
    } else if (operands.size() == 1 && !to && is_scene_output(dir) && !fs::is_directory(dir)) {
        jobs.emplace_back();  // convert IN -o OUT.glb
        jobs.back().in = operands[0];
        jobs.back().out = dir;
    } else {
        std::string format = to ? to : "glb";
        if (format != "glb" && format != "gltf" && format != "vrn")
            return line.usage("--to takes glb, gltf or vrn, not", to);
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (!fs::is_directory(dir)) {
            std::fprintf(stderr, "scenetool: cannot make the folder %s: %s\n", dir,
                         (ec ? ec.message() : std::string("a file of that name is there")).c_str());
            return 1;
        }
        if (!plan_batch(line, dir, ("." + format).c_str(), &jobs)) return 1;
    }
    for (Job& job : jobs) {
        job.gltf = &gltf;
        job.frames = frames;
        if (gltf_option && !is_gltf(job.out))
            return line.usage("--fps, --frames, --no-animation and --aspect are for glTF output");
    }
    return run_jobs(jobs, threads, line.has("quiet"));
}

}  // namespace scenetool
