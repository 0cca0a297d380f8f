// platform/host/window_x11.h: notice of the window's X11 window destroyed by
// another client (a window manager's kill, `xdotool windowclose`), and whether a
// window manager runs at all.
//
// Xlib's own handler ends the program at the first error about a window that
// is gone. While a window is watched, errors about it are noted instead and the
// window counts as gone; the host then ends the show as its close button does.
// Without X11 (another video driver, or a build without Xlib) nothing is watched
// and a window is never gone.
#pragma once
#include <SDL.h>

namespace platform {

// Starts watching `window`; turns on SDL's system window events.
void watch_x11_window(SDL_Window* window);

// True once the watched window was destroyed: an X error named it, or its
// DestroyNotify came through `event`.
bool x11_window_gone();
void note_x11_event(const SDL_Event& event);

// False on an X server without a window manager (none has announced itself on
// the root window, as EWMH managers do): nobody there honours a request for
// fullscreen, and the window must be placed over the screen itself. True
// without X11 and before a window is watched.
bool x11_window_manager_running();

// Stops watching once the window was destroyed, before SDL's video quits: the
// errors still due are taken, and SDL's handler is back.
void unwatch_x11_window();

}  // namespace platform
