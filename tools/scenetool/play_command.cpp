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
#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/vga.h"
#include "tools/art/font.h"
#include "tools/scenetool/commands.h"
#include "tools/scenetool/frames.h"
#include "tools/scenetool/numbers.h"
#include "tools/scenetool/progress.h"
#include "tools/scenetool/scene_view_setup.h"

namespace scenetool {

namespace {

// Scene files give no rate of their own: the keyframer's is 30 frames a second.
constexpr double frames_per_second = 30.0;
constexpr double min_speed = 1.0 / 64, max_speed = 64;
// The display's own limit (platform/system.h).
constexpr int32_t max_side = 8192;
// A scene without a keyframer is still with its own camera; the automatic one
// turns once in this many frames, which make its loop.
constexpr double automatic_loop_frames = 360.0;
// Without a window nobody can end a paused player: it ends after this much
// show time whatever happens.
constexpr uint32_t unattended_limit_ms = 10 * 60 * 1000;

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
          height_(height),
          scale_(std::max(1, std::min(width / 320, height / 200))),
          line_height_(std::min(height, 12 * scale_)) {}

    // A frame of palette indices: the text in `colour` on `shadow`.
    void draw(std::vector<uint8_t>& frame, const std::string& text, uint8_t colour,
              uint8_t shadow) {
        paint(text, [&](int32_t x, int32_t y, bool is_shadow) {
            frame[(size_t(y)) * size_t(width_) + size_t(x)] = is_shadow ? shadow : colour;
        });
    }

    // A true-colour frame (red, green, blue): the text white on black.
    void draw_rgb(std::vector<uint8_t>& frame, const std::string& text) {
        paint(text, [&](int32_t x, int32_t y, bool is_shadow) {
            uint8_t* p = &frame[(size_t(y) * size_t(width_) + size_t(x)) * 3];
            p[0] = p[1] = p[2] = is_shadow ? 0 : 255;
        });
    }

private:
    // Calls set(x, y, shadow) for every pixel of the line's text and shadow, in
    // frame rows.
    template <class Set>
    void paint(const std::string& text, Set set) {
        if (text != text_) {
            text_ = text;
            mask_ = art::Mask(width_, line_height_);
            art::TextStyle style;
            style.face = art::Face::mono;
            style.size = float(9 * scale_);
            art::draw_text(mask_, text, style, float(3 * scale_), float(line_height_ - 3 * scale_));
        }
        const int32_t top = height_ - line_height_;
        for (int32_t y = 0; y + scale_ < line_height_; ++y)
            for (int32_t x = 0; x + scale_ < width_; ++x)
                if (mask_.at(x, y) >= 0.5f) set(x + scale_, top + y + scale_, true);
        for (int32_t y = 0; y < line_height_; ++y)
            for (int32_t x = 0; x < width_; ++x)
                if (mask_.at(x, y) >= 0.5f) set(x, top + y, false);
    }

    int32_t width_, height_, scale_, line_height_;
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

// What the command line asks the player for.
struct PlayPlan {
    std::string file;
    std::string camera;
    std::optional<double> frame;
    double speed = 1;
    bool quiet = false;
    SceneViewOptions view;
    // The display's options, handed to the platform as the show's command line.
    std::vector<std::string> display_args;
};

// The options the platform reads, of play's.
bool is_display_option(const std::string& name) {
    for (const char* o :
         {"scale", "headless", "record", "frames", "frames-from", "frames-to", "keys", "fullscreen",
          "integer-scale", "unpaced", "mute", "trace", "square-pixels"})
        if (name == o) return true;
    return false;
}

// 0, or the usage status after saying what is wrong.
int read_plan(const CommandLine& line, PlayPlan* plan) {
    const auto& operands = line.operands();
    if (operands.empty()) return line.usage("no scene file given");
    if (operands.size() > 1)
        return line.usage("one scene file only; extra argument", operands[1].c_str());
    plan->file = operands[0];
    if (const char* camera = line.value("camera")) plan->camera = camera;
    if (!frame_option(line, &plan->frame) || !size_option(line, max_side, &plan->view))
        return exit_usage;
    if (const char* text = line.value("speed");
        text &&
        !(parse_number(text, &plan->speed) && plan->speed >= min_speed && plan->speed <= max_speed))
        return line.usage("--speed takes a number from 1/64 to 64, not", text);
    plan->quiet = line.has("quiet");
    plan->view.square_pixels = line.has("square-pixels");
    if (!picture_options(line, &plan->view)) return exit_usage;
    for (const GivenOption& o : line.given())
        if (is_display_option(o.option->name))
            plan->display_args.push_back("--" + std::string(o.option->name) +
                                         (o.option->value ? "=" + o.value : ""));
    // The window and the recording are at most the show's size by default (960
    // pixels wide): a larger picture is shown at its own size, one pixel for one.
    if (!line.has("scale"))
        plan->display_args.push_back("--scale=" +
                                     std::to_string(std::clamp(960 / plan->view.width, 1, 16)));
    return 0;
}

// The player's state between pictures.
struct Player {
    SceneView& view;
    std::vector<Camera*> cameras;  // the scene's, then the automatic one (null)
    size_t camera = 0;
    double position = 0, speed = 1;
    bool paused = false;

    double first() const { return view.first_frame(); }
    // The frames of one loop.
    double length() const {
        if (view.animated()) return double(view.last_frame() - view.first_frame());
        return cameras[camera] ? 0.0 : automatic_loop_frames;
    }
    void take_keys() {
        if (requests.pause) paused = !paused;
        if (requests.restart) position = first();
        if (requests.camera) camera = (camera + 1) % cameras.size();
        if (requests.step) {
            paused = true;
            position = std::floor(position + 0.5) + requests.step;
        }
        for (; requests.speed > 0; --requests.speed) speed = std::min(speed * 2, max_speed);
        for (; requests.speed < 0; ++requests.speed) speed = std::max(speed / 2, min_speed);
        requests = KeyRequests{requests.extended};
    }
    // Moves on by `ms` of time; true when one loop is over and `one_loop` asks
    // to end there.
    bool advance(uint32_t ms, bool one_loop) {
        if (!paused) position += ms * frames_per_second * speed / 1000.0;
        const double end = first() + length();
        if (position > end) {
            if (one_loop) {
                position = end;
                return true;
            }
            position = length() > 0 ? first() + std::fmod(position - first(), length()) : first();
        }
        if (position < first()) position = end;
        return false;
    }
    std::string status() const {
        // Rounded in floating point: a frame far beyond int's range is shown too.
        char line[160];
        std::snprintf(line, sizeof line, "frame %.0f/%s  %s  %s%s", std::floor(position + 0.5),
                      number_text(first() + length()).c_str(),
                      camera_label(cameras[camera]).c_str(), speed_text(speed).c_str(),
                      paused ? "  paused" : "");
        return line;
    }
};

// A count of frames for the progress line: a native file's frames may reach
// float's range, beyond any integer's.
int64_t frame_count(double frames) { return int64_t(std::clamp(frames, 0.0, 1e15)); }

void start_display(const PlayPlan& plan, const SceneView& view) {
    std::vector<char*> args{const_cast<char*>("scenetool play")};
    for (const std::string& a : plan.display_args) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    platform::set_recorded_subject("the animation");
    platform::init(int(args.size()) - 1, args.data(), plan.view.width, plan.view.height);
    // Before anything lets the window's events in: a key pressed as the window
    // appears would otherwise go to nobody.
    keyboard::set_handler(on_key);
    vga::set_mode(0x13);
    if (view.true_colour()) return;
    const auto& palette = view.palette();
    for (int i = 0; i < 256; ++i)
        vga::dac_write(uint8_t(i), palette[i * 3] >> 2, palette[i * 3 + 1] >> 2,
                       palette[i * 3 + 2] >> 2);
}

// Shows pictures until a key or the end of one loop (without a window) ends it.
void play(Player& player, const PlayPlan& plan) {
    // Without a window the player plays one loop and ends.
    const bool one_loop = platform::virtual_clock();
    uint32_t last_ms = platform::now_ms();
    const uint32_t start_ms = last_ms;
    const bool true_colour = player.view.true_colour();
    std::vector<uint8_t> frame(size_t(plan.view.width) * size_t(plan.view.height) *
                               (true_colour ? 3 : 1));
    StatusLine status(plan.view.width, plan.view.height);
    Progress progress("frames", frame_count(std::ceil(player.length())), plan.quiet || !one_loop);
    while (!requests.quit) {
        player.take_keys();
        const uint32_t now = platform::now_ms();
        bool last_picture = player.advance(now - last_ms, one_loop);
        last_ms = now;
        if (one_loop && now - start_ms > unattended_limit_ms) last_picture = true;
        player.view.draw(float(player.position), player.cameras[player.camera]);
        if (true_colour) {
            const std::vector<uint8_t>& rgba = player.view.rgba();
            for (size_t i = 0, n = frame.size() / 3; i < n; ++i)
                std::memcpy(&frame[i * 3], &rgba[i * 4], 3);
            if (!plan.quiet) status.draw_rgb(frame, player.status());
            vga::show_true_colour_frame(frame.data());
        } else {
            std::copy(player.view.pixels().begin(), player.view.pixels().end(), frame.begin());
            if (!plan.quiet)
                status.draw(frame, player.status(), player.view.text_index(),
                            player.view.shadow_index());
            vga::show_frame(frame.data());
        }
        progress.update(frame_count(player.position - player.first()));
        if (last_picture) break;
        // The next picture when the scene has moved on by about one frame.
        platform::delay_ms(
            player.paused
                ? 20u
                : uint32_t(std::clamp(1000.0 / (frames_per_second * player.speed), 1.0, 100.0)));
    }
}

}  // namespace

int run_play(const CommandLine& line) {
    PlayPlan plan;
    if (int status = read_plan(line, &plan)) return status;
    auto scene = std::make_unique<ViewedScene>();
    if (!scene->open(plan.file, plan.view)) return 1;
    Camera* camera = nullptr;
    if (!scene->choose_camera(plan.camera, &camera)) return 1;
    scene->warn_of_speck(camera);
    const FrameRange range = frame_range(scene->scene());
    if (plan.frame && !range.contains(*plan.frame)) {
        say_no_frame(plan.file, range, *plan.frame);
        return 1;
    }
    Player player{scene->view(), scene->view().cameras()};
    player.cameras.push_back(nullptr);
    player.camera = size_t(std::find(player.cameras.begin(), player.cameras.end(), camera) -
                           player.cameras.begin());
    player.position = plan.frame.value_or(player.first());
    player.speed = plan.speed;
    start_display(plan, scene->view());
    play(player, plan);
    keyboard::set_handler(nullptr);
    scene.reset();
    platform::exit(0);
}

}  // namespace scenetool
