// The window host: the display in an SDL2 window, its keys as the PC keyboard's,
// the sound through SDL2 on the real clock.
#include <SDL.h>

#include <array>
#include <string>
#include <utility>

#include "platform/host/hosts.h"
#include "platform/host/screenshot.h"
#include "platform/host/sdl_audio.h"
#include "platform/host/window_keys.h"
#include "platform/host/window_presenter.h"
#include "platform/host/window_x11.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "platform/screen_rect.h"

namespace platform {

namespace {

class Window : public machine::Sink {
public:
    // With `vsync` the renderer's presenting waits for the display's vertical
    // sync, and the window presents the latest refresh at each.
    Window(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture, const Options& o,
           bool vsync)
        : window_(window), renderer_(renderer), texture_(texture), options_(o), vsync_(vsync) {
        // Black at the display's size until the first refresh.
        screen_.width = vga::frame_width();
        screen_.height = vga::frame_height();
        screen_.pixels.assign(size_t(screen_.width) * size_t(screen_.height), 0);
        present();
    }

    ~Window() override {
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
    }

    // A refresh that shows what the last one showed is not drawn again: drawing
    // takes the main thread milliseconds that the show's waits would lose.
    // Without vsync each refresh is presented as it comes; with it the refresh
    // waits for the pump to present it at the display's next vertical sync.
    void refresh(int64_t index, int64_t time) override {
        capture_screen(next_);
        if (vsync_) {
            presenter_.refresh(index, time);
            return;
        }
        if (same_picture(next_, screen_)) return;
        std::swap(screen_, next_);
        present();
    }

    // --fullscreen on a server without a window manager: the window made
    // fullscreen by SDL is a window of its first size there; it goes over the
    // screen as Alt+Enter puts it.
    void start_fullscreen_without_manager(int w, int h) {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, w, h);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        toggle_own_fullscreen();
    }

    void pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
        // Every refresh handed out so far has started by now, so the latest is
        // the one due at the coming vertical sync as far as the show has got.
        // The present waits for that sync, at most one period: the show's clock
        // is the real one and goes on meanwhile, and the refreshes that came due
        // are handed out at the next poll.
        if (vsync_ && presenter_.at_vsync(machine::now()) >= 0 && !same_picture(next_, screen_)) {
            screen_ = next_;
            present();
        }
        // Destroyed by another client: nothing is drawn any more, and the show
        // ends as when the close button is pressed.
        if (x11_window_gone() && !gone_) {
            gone_ = true;
            machine::request_close();
        }
    }

private:
    static bool same_picture(const Screen& a, const Screen& b) {
        return a.pixels == b.pixels && a.colours == b.colours && a.rgb == b.rgb;
    }

    void present() {
        if (gone_ || x11_window_gone()) return;
        to_picture(screen_, picture_);
        SDL_UpdateTexture(texture_, nullptr, picture_.data(), 3 * screen_.width);
        int w, h;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        ScreenRect r = screen_rect(w, h, options_.square_pixels, options_.integer_scale,
                                   screen_.width, screen_.height);
        SDL_Rect dest{r.x, r.y, r.w, r.h};
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
        SDL_RenderPresent(renderer_);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                machine::request_close();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    present();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                key(e.key);
                break;
            case SDL_SYSWMEVENT:
                note_x11_event(e);
                break;
        }
    }

    // The window's own keys do their thing and do not reach the show.
    bool window_key(const SDL_KeyboardEvent& k) {
        SDL_Scancode code = k.keysym.scancode;
        bool toggle =
            code == SDL_SCANCODE_F11 || (code == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT));
        if (toggle || code == SDL_SCANCODE_F12) {
            if (k.type == SDL_KEYDOWN && !k.repeat)
                toggle ? toggle_fullscreen() : save_screenshot(screen_, options_.square_pixels);
            return true;
        }
        return false;
    }

    static bool is_alt(SDL_Scancode code) {
        return code == SDL_SCANCODE_LALT || code == SDL_SCANCODE_RALT;
    }

    void key(const SDL_KeyboardEvent& k) {
        SDL_Scancode code = k.keysym.scancode;
        bool down = k.type == SDL_KEYDOWN;
        // An Alt going down may be the start of Alt+Enter: it reaches the show
        // only with the next key that is not one of the window's.
        if (down && !k.repeat && is_alt(code) && !sent_[code]) {
            held_alt_ = code;
            return;
        }
        if (window_key(k)) {
            if (down) held_alt_ = SDL_SCANCODE_UNKNOWN;  // Alt+Enter's Alt stays ours
            return;
        }
        if (held_alt_ != SDL_SCANCODE_UNKNOWN) {
            SDL_Scancode alt = held_alt_;
            held_alt_ = SDL_SCANCODE_UNKNOWN;
            send(alt, true);
        }
        send(code, down);
    }

    // Only keys whose make code went to the show send a break code: the window's
    // own keys, and keys held before the window had the focus, send none.
    void send(SDL_Scancode code, bool down) {
        ScanKey key;
        if (!scan_key_of(code, &key)) return;
        if (!down && !sent_[code]) return;
        sent_[code] = down;
        // Held keys repeat as make codes, as the keyboard's typematic does.
        for (uint8_t b : down ? make_bytes(key) : break_bytes(key)) keyboard::receive(b);
    }

    void toggle_fullscreen() {
        if (!x11_window_manager_running()) {
            toggle_own_fullscreen();
            return;
        }
        bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        present();
    }

    // Without a window manager nobody answers SDL's request for fullscreen:
    // the window kept its size while SDL drew for the screen's, a cropped zoom
    // of the picture's top left, and stayed so. The window is then placed over
    // the whole screen, without its border, and put back where it was.
    void toggle_own_fullscreen() {
        if (!own_full_) {
            int display = SDL_GetWindowDisplayIndex(window_);
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
            SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, bounds.x, bounds.y);
            SDL_SetWindowSize(window_, bounds.w, bounds.h);
        } else {
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            SDL_SetWindowBordered(window_, SDL_TRUE);
        }
        own_full_ = !own_full_;
        present();
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    Options options_;
    bool vsync_;
    VsyncPresenter presenter_;
    Screen screen_;  // what is displayed
    Screen next_;    // what a refresh captured
    Picture picture_;
    std::array<bool, SDL_NUM_SCANCODES> sent_{};  // keys down as far as the show knows
    SDL_Scancode held_alt_ = SDL_SCANCODE_UNKNOWN;
    bool gone_ = false;      // destroyed by another client
    bool own_full_ = false;  // over the whole screen without a window manager
    SDL_Rect windowed_{};    // where it was before
};

Window* window = nullptr;

void pump_window() { window->pump(); }

// The driver SDL took when it is one that shows nothing and SDL_VIDEODRIVER did
// not name it; null otherwise.
const char* invisible_driver() {
    const char* current = SDL_GetCurrentVideoDriver();
    if (!current) return nullptr;
    if (SDL_strcasecmp(current, "offscreen") != 0 && SDL_strcasecmp(current, "dummy") != 0)
        return nullptr;
    // SDL_VIDEODRIVER may list several drivers, separated by commas.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string list = asked ? asked : "";
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (SDL_strcasecmp(list.substr(start, end - start).c_str(), current) == 0) return nullptr;
        start = end + 1;
    }
    return current;
}

// False with `problem` when no window can be opened (no display).
bool open_window(const Options& o, std::string* problem) {
    // The platform turns SIGINT and SIGTERM into the show's Escape itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *problem = std::string("cannot open a window (") + SDL_GetError() + ")";
        return false;
    }
    // Without a display SDL falls back to drivers that draw nowhere; a show
    // nobody sees is no window, unless the user asked for that driver.
    if (const char* stand_in = invisible_driver()) {
        *problem = std::string("cannot open a window (no display; SDL has only its ") + stand_in +
                   " video driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    const OutputSize size =
        output_size(vga::frame_width(), vga::frame_height(), o.scale, o.square_pixels);
    // Hidden until the renderer is made: an OpenGL renderer replaces a window
    // made without OpenGL by a new one, and a window shown before that would
    // appear, vanish and appear again under another id for the desktop and its
    // tools.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN |
                   (o.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* win = SDL_CreateWindow("KELPO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       size.w, size.h, flags);
    SDL_Renderer* renderer =
        win ? SDL_CreateRenderer(win, -1, o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0) : nullptr;
    if (win && !renderer) renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    // Presenting at the vertical sync only where the driver does it: elsewhere
    // each refresh is presented as it comes, as with --vsync off.
    SDL_RendererInfo info{};
    bool vsync = renderer && o.vsync && SDL_GetRendererInfo(renderer, &info) == 0 &&
                 (info.flags & SDL_RENDERER_PRESENTVSYNC);
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                     vga::frame_width(), vga::frame_height())
                 : nullptr;
    if (!texture) {
        *problem = std::string("cannot open a window (") + SDL_GetError() + ")";
        if (renderer) SDL_DestroyRenderer(renderer);
        if (win) SDL_DestroyWindow(win);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_ShowWindow(win);
    watch_x11_window(win);
    window = new Window(win, renderer, texture, o, vsync);
    if (o.fullscreen && !x11_window_manager_running())
        window->start_fullscreen_without_manager(size.w, size.h);
    machine::add_sink(window);
    machine::set_event_pump(pump_window);
    return true;
}

void close_window() {
    if (!window) return;
    machine::set_event_pump(nullptr);
    machine::remove_sinks();
    delete window;
    window = nullptr;
    unwatch_x11_window();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool start(const Options& o, std::string* problem) {
    audio::use_real_time_output(&sdl_audio);
    if (!open_window(o, problem)) {
        *problem += "; --headless runs without one, --record FILE makes a video";
        if (SDL_WasInit(0)) SDL_Quit();
        return false;
    }
    machine::use_real_clock();
    return true;
}

bool stop() {
    close_window();
    if (SDL_WasInit(0)) SDL_Quit();
    return true;
}

}  // namespace

// Without a display the program ends with status 3.
extern const Host window_host{Backend::window, start, 3, stop};

}  // namespace platform
