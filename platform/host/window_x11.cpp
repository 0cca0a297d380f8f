// Watching the window's X11 window for its destruction by another client.
#include "platform/host/window_x11.h"

#ifdef KELPO_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace platform {

namespace {

bool gone = false;

#ifdef KELPO_X11
Display* watched_display = nullptr;
Window watched = 0;
XErrorHandler previous = nullptr;
int glx_errors = 0;                  // the GLX extension's first error code, 0 without GLX
constexpr int glx_bad_drawable = 2;  // GLXBadDrawable, from that first code

int on_error(Display* display, XErrorEvent* e) {
    // An error that the window does not exist (a window, or a drawable for the
    // renderer) is the news that it was destroyed.
    // An OpenGL renderer hears of it as GLX's own error on its swap.
    bool missing = e->error_code == BadWindow || e->error_code == BadDrawable ||
                   (glx_errors && e->error_code == glx_errors + glx_bad_drawable);
    if (watched && missing && e->resourceid == watched) gone = true;
    // Once the window is gone, the requests still on their way about it and its
    // renderer's resources fail too: they are all part of the same end.
    if (gone) return 0;
    return previous ? previous(display, e) : 0;
}
#endif

}  // namespace

void watch_x11_window(SDL_Window* window) {
    gone = false;
#ifdef KELPO_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched_display = info.info.x11.display;
    watched = info.info.x11.window;
    // Installed after SDL's video started: SDL's handler (which passes on to
    // Xlib's) is the previous one.
    int opcode = 0, first_event = 0;
    if (!XQueryExtension(watched_display, "GLX", &opcode, &first_event, &glx_errors))
        glx_errors = 0;
    previous = XSetErrorHandler(on_error);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // A window destroyed before this watch began sent its news to nobody: ask
    // the server whether it is still there (a BadWindow error says it is not).
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(watched_display, watched, &attributes)) gone = true;
#endif
}

bool x11_window_gone() { return gone; }

bool x11_window_manager_running() {
#ifdef KELPO_X11
    if (!watched_display) return true;
    // An EWMH window manager names its check window on the root, and the check
    // window names itself again (a stale property of a manager gone names a
    // window that no longer has it).
    auto check_window = [](Window on, Window* found) {
        Atom check = XInternAtom(watched_display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        bool ok = XGetWindowProperty(watched_display, on, check, 0, 1, False, XA_WINDOW, &type,
                                     &format, &count, &after, &data) == Success &&
                  type == XA_WINDOW && format == 32 && count == 1 && data;
        if (ok) *found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return ok;
    };
    Window wm = 0, again = 0;
    // A check window that is gone makes a BadWindow error, which is no news
    // about our own window: on_error passes only errors naming it.
    return check_window(DefaultRootWindow(watched_display), &wm) && check_window(wm, &again) &&
           again == wm;
#else
    return true;
#endif
}

void note_x11_event(const SDL_Event& event) {
#ifdef KELPO_X11
    if (event.type != SDL_SYSWMEVENT || !watched) return;
    const SDL_SysWMmsg* msg = event.syswm.msg;
    if (msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == watched) gone = true;
#endif
}

void unwatch_x11_window() {
#ifdef KELPO_X11
    if (!watched) return;
    // The errors of the requests made so far (destroying a window that is gone
    // among them) come back now, to us: SDL closes the display with its own
    // handler in place.
    XSync(watched_display, False);
    XSetErrorHandler(previous);
    watched_display = nullptr;
    watched = 0;
    previous = nullptr;
    glx_errors = 0;
#endif
    gone = false;
}

}  // namespace platform
