// scenetool render: frames of a scene drawn by the viewer's renderer, as PNG
// files.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "tools/scenetool/commands.h"
#include "tools/scenetool/scene_view_setup.h"

namespace scenetool {

namespace {

int render_usage(const char* what, const char* value = nullptr) {
    return usage_error("render", what, value);
}

// "A:B" or "A:B:STEP", whole numbers with A <= B and STEP >= 1.
bool parse_range(const char* text, int32_t* first, int32_t* last, int32_t* step) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = text;; ++p) {
        if (*p == ':' || *p == '\0') {
            parts.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    if (parts.size() < 2 || parts.size() > 3) return false;
    *step = 1;
    return parse_int(parts[0].c_str(), first) && parse_int(parts[1].c_str(), last) &&
           (parts.size() == 2 || parse_int(parts[2].c_str(), step)) && *first <= *last &&
           *step >= 1;
}

bool write_png(const SceneView& view, const std::string& path) {
    image::Rgba picture;
    picture.width = view.width();
    picture.height = view.height();
    picture.pixels.resize(size_t(picture.width) * picture.height * 4);
    if (view.true_colour()) {
        picture.pixels = view.rgba();
    } else {
        const auto& palette = view.palette();
        const auto& pixels = view.pixels();
        for (size_t i = 0; i < pixels.size(); ++i) {
            std::memcpy(&picture.pixels[i * 4], &palette[pixels[i] * 3u], 3);
            picture.pixels[i * 4 + 3] = 255;
        }
    }
    std::vector<uint8_t> png;
    if (!image::encode_png(picture, &png)) return false;
    // Written under a temporary name and renamed when complete: a failure
    // leaves no half-written picture.
    const std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int run_render(int num_args, char** args) {
    const char* file = nullptr;
    const char* out = nullptr;
    std::string camera_name;
    SceneViewOptions options;
    // Stills are smoothed by default: edges without stair steps.
    options.antialias = 2;
    bool one_frame = false, range = false;
    int32_t first = 0, last = 0, step = 1;
    for (int i = 0; i < num_args; ++i) {
        const char* a = args[i];
        auto value = [&]() -> const char* { return i + 1 < num_args ? args[++i] : nullptr; };
        if (std::strcmp(a, "--frame") == 0) {
            const char* v = value();
            if (!v || !parse_int(v, &first))
                return render_usage("--frame takes a whole number, not", v ? v : "");
            last = first;
            one_frame = true;
        } else if (std::strcmp(a, "--frames") == 0) {
            const char* v = value();
            if (!v || !parse_range(v, &first, &last, &step))
                return render_usage("--frames takes A:B or A:B:STEP with A <= B and STEP >= 1, not",
                                    v ? v : "");
            range = true;
        } else if (std::strcmp(a, "--camera") == 0) {
            const char* v = value();
            if (!v) return render_usage("--camera needs a camera's name (or auto)");
            camera_name = v;
        } else if (std::strcmp(a, "--size") == 0) {
            const char* v = value();
            if (!v || !parse_size(v, &options.width, &options.height))
                return render_usage("--size takes WxH, each from 1 to 8192, not", v ? v : "");
        } else if (std::strcmp(a, "--square-pixels") == 0) {
            options.square_pixels = true;
        } else if (int status = parse_view_option(a, value, &options, "render"); status >= 0) {
            if (status > 0) return status;
        } else if (std::strcmp(a, "-o") == 0 || std::strcmp(a, "--output") == 0) {
            out = value();
            if (!out) return render_usage("-o needs a file or folder name");
        } else if (a[0] == '-' && a[1] != '\0') {
            return render_usage("unknown option", a);
        } else if (!file) {
            file = a;
        } else {
            return render_usage("one scene file only; extra argument", a);
        }
    }
    if (!file) return render_usage("no scene file given");
    if (!out) return render_usage("no output given (-o OUT)");
    if (one_frame && range) return render_usage("--frame and --frames cannot be used together");

    ViewedScene scene;
    if (!scene.open(file, options)) return 1;
    SceneView& view = scene.view();
    Camera* camera = nullptr;
    if (!scene.choose_camera(camera_name, &camera)) return 1;
    scene.warn_of_speck(camera);
    if (!one_frame && !range) first = last = int32_t(std::ceil(view.first_frame()));
    if (first < view.first_frame() || last > view.last_frame()) {
        std::fprintf(stderr, "scenetool: %s has the frames %g to %g; %d%s%d is outside them\n",
                     file, view.first_frame(), view.last_frame(), first, range ? ":" : "", last);
        return 1;
    }

    std::vector<int32_t> frames;
    for (int64_t f = first; f <= last; f += step) frames.push_back(int32_t(f));
    const bool folder = frames.size() > 1;
    if (folder) {
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
        if (!std::filesystem::is_directory(out)) {
            std::fprintf(stderr, "scenetool: cannot make the folder %s\n", out);
            return 1;
        }
    }
    const bool progress = folder && isatty(STDERR_FILENO);
    for (size_t n = 0; n < frames.size(); ++n) {
        view.draw(float(frames[n]), camera);
        std::string path = out;
        if (folder) {
            char name[32];
            std::snprintf(name, sizeof name, "/%06d.png", frames[n]);
            path += name;
        }
        if (!write_png(view, path)) {
            if (progress) std::fprintf(stderr, "\n");
            std::fprintf(stderr, "scenetool: cannot write %s\n", path.c_str());
            return 1;
        }
        if (progress)
            std::fprintf(stderr, "\rscenetool: frame %d, %zu of %zu written", frames[n], n + 1,
                         frames.size());
    }
    if (progress) std::fprintf(stderr, "\n");
    return 0;
}

}  // namespace scenetool
