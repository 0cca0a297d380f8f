// The show's script: one fixed sequence from the music start to the farewell
// text. Every step calls into another part of the program with fixed names,
// delays and counts; the script itself decides nothing.
#include "demo/show.h"

#include <cstdio>

#include "demo/effects.h"
#include "demo/keyboard.h"
#include "demo/music.h"
#include "demo/scene_pass.h"
#include "gifload/gif_load.h"
#include "platform/system.h"
#include "render/render.h"

ScreenBuffer picture_buffer{};
ScreenBuffer flash_buffer{};
Palette work_palette{};
std::array<uint8_t, 256 * 256> tunnel_texture{};
ScreenBuffer tunnel_mask{};
std::array<uint8_t, scroll_rows * screen_width> scroll_buffer{};

void load_with_palette(const char* name, uint8_t* dest, size_t capacity) {
    gif_load(name, dest, capacity, 1, nullptr, nullptr);
}

void load_quietly(const char* name, uint8_t* dest, size_t capacity) {
    gif_load(name, dest, capacity, 0, nullptr, nullptr);
}

namespace {

constexpr int fade_step_ms = 30;
// Column shifts of the credit pictures' wave between about -5 and +6 rows.
constexpr int wave_divisor = 10;

// The three palettes the script builds its fades from.
void set_black() { work_palette.fill(0); }
void set_white() { work_palette.fill(63); }
void set_picture_colours() { work_palette = gif_palette; }

void fade_to_work_palette() { palette_fade(work_palette, fade_step_ms); }

// Music, keyboard, tables, graphics mode.
void start_up() {
    // The music starts here, still in text mode; then the keyboard handler goes
    // in, and from there on Escape ends the show.
    music_start("demo.s3m", 's');
    keyboard_install();
    trig_tables_build();
    display_init();
    render_into(back_buffer.data(), screen_width, screen_height);
}

// The two logos: in from black, across white, out to black.
void logo_pictures() {
    load_with_palette("TEXTURE\\O-KELP.GIF", picture_buffer.data(), picture_buffer.size());
    set_black();
    palette_upload(work_palette);
    screen_show(picture_buffer);
    set_picture_colours();
    fade_to_work_palette();
    platform::delay_ms(2000);

    // Decoded without touching the DAC, so the first logo stays on screen.
    load_quietly("TEXTURE\\O-BRAX.GIF", picture_buffer.data(), picture_buffer.size());
    set_white();
    fade_to_work_palette();
    screen_show(picture_buffer);  // unseen: every colour is white now
    set_picture_colours();
    fade_to_work_palette();
    platform::delay_ms(2000);

    set_black();
    fade_to_work_palette();
}

// Each credit picture goes up on a black palette, then fades in and out again
// while it waves.
void credit_pictures() {
    for (const char* name : {"TEXTURE\\O-CRD1.GIF", "TEXTURE\\O-CRD2.GIF", "TEXTURE\\O-CRD3.GIF"}) {
        load_quietly(name, picture_buffer.data(), picture_buffer.size());
        set_black();
        palette_upload(work_palette);
        screen_show(picture_buffer);
        set_picture_colours();
        wave_fade(work_palette, fade_step_ms, picture_buffer, wave_divisor);
        set_black();
        wave_fade(work_palette, fade_step_ms, picture_buffer, wave_divisor);
    }
}

// The truck scene on a black screen: loaded with its cameras and textures, then
// played forwards with the camera cuts, backwards, and forwards again in slow
// motion through one camera.
void truck_scene() {
    buffer_clear(picture_buffer);
    screen_show(picture_buffer);
    setup_demo_scene();
    pass_mode = 0;
    play_scene_pass(0, 100);
    pass_mode = 1;
    play_scene_pass(100, 30);
    pass_mode = 2;
    play_scene_pass(30, 90);
}

// The flash picture, held for a second, then a black screen.
void flash_picture() {
    load_with_palette("TEXTURE\\A.GIF", flash_buffer.data(), flash_buffer.size());
    screen_show(flash_buffer);
    platform::delay_ms(1000);
    buffer_clear(flash_buffer);
    screen_show(flash_buffer);
}

// The tunnel turns by 2 columns a frame; each call shows 31 frames, with the row
// step rising from 1 to 15 (the texture streams ever faster)...
void tunnel_speed_up() {
    for (int s = 1; s <= 15; ++s) tunnel_run(tunnel_texture.data(), 2, s, 30);
}
// ...then falling from 15 to -15 (it slows, stops and streams back).
void tunnel_slow_down_and_back() {
    for (int s = 15; s >= -15; --s) tunnel_run(tunnel_texture.data(), 2, s, 30);
}

// The tunnel through the holes of its mask picture, then filling the screen, then
// twisted. Both pictures are drawn with the mask's palette, the one loaded last;
// the offsets carry on through all four phases.
void tunnel() {
    load_with_palette("TEXTURE\\TON2.gif", tunnel_texture.data(), tunnel_texture.size());
    load_with_palette("TEXTURE\\TON.GIF", tunnel_mask.data(), tunnel_mask.size());
    tunnel_tables_build();
    tunnel_speed_up();
    tunnel_slow_down_and_back();
    tunnel_mask.fill(tunnel_hole_colour);
    tunnel_speed_up();
    tunnel_twist = true;
    tunnel_slow_down_and_back();
}

// The long credits picture scrolls up, and stays a moment at its end.
void credits() {
    credits_scroll();
    platform::delay_ms(3000);
}

// Keyboard and music released, text mode, the farewell, status 0.
[[noreturn]] void end() {
    // The keyboard handler goes first, so that Escape cannot cut the farewell.
    keyboard_remove();
    music_stop();
    display_text_mode();
    std::fputs(farewell_first_line, stdout);
    std::fputs("BTW: We would like to thank Tarvel and tavi melor and all\n", stdout);
    std::fputs("of those we have forgotted in the big scrolling bitmap.", stdout);
    std::fputs("Sorry for the spelling mistakes, we are israelis after all", stdout);
    std::fputs("Cya!", stdout);
    platform::exit(0);
}

}  // namespace

void show_run() {
    start_up();
    logo_pictures();
    credit_pictures();
    truck_scene();
    flash_picture();
    tunnel();
    credits();
    end();
}
