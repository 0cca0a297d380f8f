// The 3D passes: per frame the camera cuts, the Escape poll, the scene update and
// the drawing over the background.
#include "demo/scene_pass.h"

#include "demo/keyboard.h"
#include "demo/music.h"
#include "demo/show.h"
#include "display/display.h"
#include "gifload/gif_load.h"
#include "platform/keyboard.h"
#include "platform/period_pc.h"
#include "platform/system.h"
#include "platform/trace.h"
#include "render/demo_scene.h"
#include "render/draw_list.h"
#include "render/render_work.h"
#include "render/texture_bank.h"
#include "scene/scene.h"

int32_t pass_mode = 0;
int32_t frame_delay = 0;

namespace {

// The frame the scene is evaluated at; set and advanced by the passes.
float current_frame = 0.0f;

constexpr const char* background_picture = "TEXTURE\\T-BK.GIF";
constexpr const char* flash_picture = "TEXTURE\\A.GIF";
constexpr int32_t flash_ms = 2000;
constexpr int32_t slow_motion_ms = 200;
constexpr const char* slow_motion_camera = "Camera03";
constexpr uint8_t escape_make_code = 1;

// What happens at a frame of the first two passes: a cut to a camera, or (no
// camera) the flash. Every row whose frame is the current one acts, in this
// order.
struct Cut {
    float frame;
    const char* camera;
};

constexpr Cut cut_table[] = {
    {0, "Camera02"},  {26, "Camera01"}, {46, "Camera02"},  {65, "Camera03"},
    {76, "Camera04"}, {67, nullptr},    {100, "Camera04"},
};

// A picture loaded with its colours; in the priced passes it takes the time the
// PC needed to decode it and to write its 768 colour components to the DAC (the
// platform prices the disk itself). The decoding comes after the colours, as in
// the loader, so the screen shows the old picture in the new colours meanwhile.
void load_picture(const char* name, uint8_t* dest, size_t capacity) {
    gif_work = {};
    load_with_palette(name, dest, capacity);
    platform::pc::FrameWork work;
    work.gif_bytes = gif_work.bytes;
    work.gif_pixels = gif_work.pixels;
    work.dac_writes = 3 * 256;
    platform::pc::spend(work);
}

void cut_to(const char* name) {
    if (select_camera(name)) platform::trace_event("camera %s", name);
}

// Two seconds of the flash picture, a black screen, then the textures' palette
// again, which the reload of the first texture programs.
void flash() {
    platform::trace_event("flash");
    load_picture(flash_picture, flash_buffer.data(), flash_buffer.size());
    screen_show(flash_buffer);
    platform::delay_ms(flash_ms);
    buffer_clear(flash_buffer);
    screen_show(flash_buffer);
    load_picture(texture_file(0), texture_bank[0].data(), texture_bank[0].size());
}

void run_cut_table() {
    for (const Cut& cut : cut_table) {
        if (cut.frame != current_frame) continue;
        if (cut.camera != nullptr) {
            cut_to(cut.camera);
        } else {
            flash();
        }
    }
}

// The pass reads the controller's port itself. The keyboard handler normally ends
// the show first; when this poll sees the key, the scene is freed with its
// messages in text mode, and then everything the handler's own exit releases is
// released too, so that nothing of the show stays active.
void poll_escape() {
    if (keyboard::read_data_port() != escape_make_code) return;
    display_text_mode();
    free_demo_scene();
    keyboard_remove();
    music_stop();
    platform::exit(0);
}

// The work of the frame just drawn, as the pacing prices it: the engine's update,
// the renderer's counts, the background's copy and the copy to video memory.
platform::pc::FrameWork frame_work() {
    const UpdateWork update = scene_update_work();
    platform::pc::FrameWork work;
    work.nodes = update.nodes;
    work.vertices = update.vertices;
    work.faces_listed = render_work.faces_listed;
    work.sort_steps = render_work.sort_steps;
    work.faces_drawn = render_work.faces_drawn;
    work.triangles = render_work.triangles;
    work.rows = render_work.rows;
    work.pixels = render_work.pixels;
    work.memory_bytes = screen_bytes;
    work.video_bytes = screen_bytes;
    return work;
}

void draw_frame() {
    render_work = {};
    scene_set_frame(current_frame);
    scene_update();
    back_buffer = picture_buffer;
    // A scene without its cameras is not drawn: the frame is the background.
    if (demo_cameras_ready) {
        draw_ground();
        build_draw_list();
        draw_sorted_faces();
    }
    // The slow pass is paced by its own delay; the others take the time the PC
    // needed to compute them.
    if (frame_delay == 0) platform::pc::frame_work(frame_work());
    screen_show(back_buffer);
}

}  // namespace

void play_scene_pass(int32_t first, int32_t stop) {
    platform::trace_event("scene_pass %d %d %d", pass_mode, first, stop);
    // The passes that run as fast as the PC can take its time for their loads too.
    const bool cuts = pass_mode == 0 || pass_mode == 1;
    platform::pc::price_loads(cuts);
    load_picture(background_picture, picture_buffer.data(), picture_buffer.size());
    const int32_t step = first < stop ? 1 : first > stop ? -1 : 0;
    current_frame = static_cast<float>(first);
    if (pass_mode == 2) {
        cut_to(slow_motion_camera);
        frame_delay = slow_motion_ms;
    }
    while (current_frame != static_cast<float>(stop)) {
        if (cuts) run_cut_table();
        poll_escape();
        draw_frame();
        if (frame_delay != 0) platform::delay_ms(frame_delay);
        current_frame += static_cast<float>(step);
    }
    platform::pc::price_loads(false);
}
