// scenetool play: a scene's animation on the stand-in PC's display, with the
// keys of a player.
//
// It runs on the same platform as the show, so the window, --headless,
// --record and --frames behave as they do there. The picture is the display's
// 320 x 200, or the size --size gives the display, in the scene's own
// 256-colour palette.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/vga.h"
#include "tools/art/font.h"
#include "tools/scenetool/commands.h"
#include "tools/scenetool/scene_view_setup.h"

namespace scenetool {

namespace {

// Scene files give no rate of their own: the keyframer's is 30 frames a second.
constexpr double frames_per_second = 30.0;
constexpr double min_speed = 1.0 / 64, max_speed = 64;
// A scene without a keyframer is still with its own camera; the automatic one
// turns once in this many frames, which make its loop.
constexpr double automatic_loop_frames = 360.0;
// Without a window nobody can end a paused player: it ends after this much
// show time whatever happens.
constexpr uint32_t unattended_limit_ms = 10 * 60 * 1000;

int play_usage(const char* what, const char* value = nullptr) {
    return usage_error("play", what, value);
}

// What the keys asked for since the last picture; filled by the keyboard
// interrupt.
struct KeyRequests {
    bool extended = false;  // the last byte was the 0xE0 prefix
    bool quit = false, pause = false, restart = false, camera = false;
    int step = 0;   // frames to step (negative: back)
    int speed = 0;  // doublings (negative: halvings)
};
KeyRequests requests;

void on_key() {
    const uint8_t byte = keyboard::read_data_port();
    keyboard::end_of_interrupt();
    if (byte == 0xE0) {
        requests.extended = true;
        return;
    }
    requests.extended = false;
    if (byte & 0x80) return;  // key released
    switch (byte) {
        case 0x01:
            requests.quit = true;
            break;  // Escape
        case 0x39:
            requests.pause = true;
            break;  // space
        case 0x4B:
            --requests.step;
            break;  // left
        case 0x4D:
            ++requests.step;
            break;  // right
        case 0x47:
            requests.restart = true;
            break;  // Home
        case 0x2E:
            requests.camera = true;
            break;  // c
        case 0x0D:
        case 0x4E:
            ++requests.speed;
            break;  // = / +, keypad +
        case 0x0C:
        case 0x4A:
            --requests.speed;
            break;  // -, keypad -
        default:
            break;
    }
}

// The line over the picture, drawn in the palette's text colour on a shadow.
// It is sized for 320 x 200 and grows by whole steps with the picture, so that
// it stays as readable as at 320 x 200 on a screen of the same size.
class StatusLine {
public:
    StatusLine(int32_t width, int32_t height)
        : width_(width),
          scale_(std::max(1, std::min(width / 320, height / 200))),
          line_height_(std::min(height, 12 * scale_)) {}

    void draw(std::vector<uint8_t>& frame, const std::string& text, uint8_t colour,
              uint8_t shadow) {
        if (text != text_) {
            text_ = text;
            mask_ = art::Mask(width_, line_height_);
            art::TextStyle style;
            style.face = art::Face::mono;
            style.size = float(9 * scale_);
            art::draw_text(mask_, text, style, float(3 * scale_), float(line_height_ - 3 * scale_));
        }
        const size_t top = frame.size() / size_t(width_) - size_t(line_height_);
        auto at = [&](int32_t x, int32_t y) -> uint8_t& {
            return frame[(top + size_t(y)) * size_t(width_) + size_t(x)];
        };
        for (int32_t y = 0; y + scale_ < line_height_; ++y)
            for (int32_t x = 0; x + scale_ < width_; ++x)
                if (mask_.at(x, y) >= 0.5f) at(x + scale_, y + scale_) = shadow;
        for (int32_t y = 0; y < line_height_; ++y)
            for (int32_t x = 0; x < width_; ++x)
                if (mask_.at(x, y) >= 0.5f) at(x, y) = colour;
    }

private:
    int32_t width_, scale_, line_height_;
    std::string text_;
    art::Mask mask_;
};

std::string speed_text(double speed) {
    char text[32];
    if (speed >= 1)
        std::snprintf(text, sizeof text, "%gx", speed);
    else
        std::snprintf(text, sizeof text, "1/%gx", 1 / speed);
    return text;
}

}  // namespace

int run_play(int num_args, char** args) {
    const char* file = nullptr;
    std::string camera_name;
    double speed = 1;
    bool quiet = false;
    bool scale_given = false;
    // Everything else is the display's, handed to the platform as the show's
    // command line.
    std::vector<char*> platform_args{const_cast<char*>("scenetool play")};
    SceneViewOptions options;
    for (int i = 0; i < num_args; ++i) {
        const char* a = args[i];
        auto value = [&]() -> const char* { return i + 1 < num_args ? args[++i] : nullptr; };
        if (std::strcmp(a, "--camera") == 0) {
            const char* v = value();
            if (!v) return play_usage("--camera needs a camera's name (or auto)");
            camera_name = v;
        } else if (std::strcmp(a, "--speed") == 0) {
            const char* v = value();
            char* end = nullptr;
            speed = v ? std::strtod(v, &end) : 0;
            if (!v || end == v || *end || !(speed >= min_speed && speed <= max_speed))
                return play_usage("--speed takes a number from 1/64 to 64, not", v ? v : "");
        } else if (std::strcmp(a, "--quiet") == 0) {
            quiet = true;
        } else if (std::strcmp(a, "--size") == 0) {
            const char* v = value();
            if (!v || !parse_size(v, &options.width, &options.height))
                return play_usage("--size takes WxH, each from 1 to 8192, not", v ? v : "");
        } else if (std::strcmp(a, "--scale") == 0 || std::strncmp(a, "--scale=", 8) == 0) {
            // The platform checks the value.
            scale_given = true;
            platform_args.push_back(const_cast<char*>(a));
            if (std::strcmp(a, "--scale") == 0 && i + 1 < num_args)
                platform_args.push_back(args[++i]);
        } else if (a[0] == '-' && a[1] != '\0') {
            if (std::strcmp(a, "--square-pixels") == 0) options.square_pixels = true;
            platform_args.push_back(const_cast<char*>(a));
        } else if (!file) {
            file = a;
        } else {
            // The value of a display option (--record FILE, --scale N, ...).
            platform_args.push_back(const_cast<char*>(a));
        }
    }
    if (!file) return play_usage("no scene file given");

    // The display's frames are palette indices.
    options.palette = true;
    auto scene = std::make_unique<ViewedScene>();
    if (!scene->open(file, options)) return 1;
    SceneView& view = scene->view();
    Camera* camera = nullptr;
    if (!scene->choose_camera(camera_name, &camera)) return 1;
    // The cameras `c` goes through: the scene's, then the automatic one.
    std::vector<Camera*> cameras = view.cameras();
    cameras.push_back(nullptr);
    size_t camera_index =
        size_t(std::find(cameras.begin(), cameras.end(), camera) - cameras.begin());

    // The window and the recording are at most the show's size by default (960
    // pixels wide): a larger picture is shown at its own size, one pixel for one.
    std::string default_scale = "--scale=" + std::to_string(std::clamp(960 / options.width, 1, 16));
    if (!scale_given) platform_args.push_back(default_scale.data());
    platform_args.push_back(nullptr);
    platform::init(int(platform_args.size()) - 1, platform_args.data(), options.width,
                   options.height);
    // Before anything lets the window's events in: a key pressed as the window
    // appears would otherwise go to nobody.
    keyboard::set_handler(on_key);
    vga::set_mode(0x13);
    const auto& palette = view.palette();
    for (int i = 0; i < 256; ++i)
        vga::dac_write(uint8_t(i), palette[i * 3] >> 2, palette[i * 3 + 1] >> 2,
                       palette[i * 3 + 2] >> 2);

    const double first = view.first_frame();
    auto loop_frames = [&]() {
        if (view.animated()) return double(view.last_frame() - view.first_frame());
        return cameras[camera_index] ? 0.0 : automatic_loop_frames;
    };
    // Without a window the player plays one loop and ends.
    const bool one_loop = platform::virtual_clock();
    double position = first;
    bool paused = false;
    uint32_t last_ms = platform::now_ms();
    const uint32_t start_ms = last_ms;
    std::vector<uint8_t> frame(size_t(options.width) * size_t(options.height));
    StatusLine status(options.width, options.height);
    int exit_status = 0;
    for (;;) {
        if (requests.quit) break;
        if (requests.pause) paused = !paused;
        if (requests.restart) position = first;
        if (requests.camera) camera_index = (camera_index + 1) % cameras.size();
        if (requests.step) {
            paused = true;
            position = std::floor(position + 0.5) + requests.step;
        }
        for (; requests.speed > 0; --requests.speed) speed = std::min(speed * 2, max_speed);
        for (; requests.speed < 0; ++requests.speed) speed = std::max(speed / 2, min_speed);
        requests = KeyRequests{requests.extended};

        const uint32_t now = platform::now_ms();
        if (!paused) position += (now - last_ms) * frames_per_second * speed / 1000.0;
        last_ms = now;
        const double length = loop_frames();
        bool last_picture = false;
        if (position > first + length) {
            if (one_loop) {
                position = first + length;
                last_picture = true;
            } else {
                position = length > 0 ? first + std::fmod(position - first, length) : first;
            }
        }
        if (position < first) position = length > 0 ? first + length : first;
        if (one_loop && now - start_ms > unattended_limit_ms) last_picture = true;

        view.draw(float(position), cameras[camera_index]);
        std::copy(view.pixels().begin(), view.pixels().end(), frame.begin());
        if (!quiet) {
            char line[160];
            std::snprintf(line, sizeof line, "frame %d/%g  %s  %s%s",
                          int(std::floor(position + 0.5)), first + length,
                          camera_label(cameras[camera_index]).c_str(), speed_text(speed).c_str(),
                          paused ? "  paused" : "");
            status.draw(frame, line, view.text_index(), view.shadow_index());
        }
        vga::show_frame(frame.data());
        if (last_picture) break;
        // The next picture when the scene has moved on by about one frame.
        platform::delay_ms(
            paused ? 20u : uint32_t(std::clamp(1000.0 / (frames_per_second * speed), 1.0, 100.0)));
    }
    keyboard::set_handler(nullptr);
    scene.reset();
    platform::exit(exit_status);
}

}  // namespace scenetool
