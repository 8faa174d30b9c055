// The few X calls of the kit, apart so that X's names stay out of the rest.
#include <allegro.h>
#include <xalleg.h>
#include <X11/Xatom.h>
#include <GL/glx.h>

#include <cstdlib>
#include <string>

#include "platform/ol_linux/internal.h"

namespace ol::kit {

unsigned long allegroWindow() { return _xwin.display ? (unsigned long)_xwin.wm_window : 0; }

// 0 when no GLX context is current on the calling thread.
unsigned long glWindow() { return (unsigned long)glXGetCurrentDrawable(); }

void (*glProc(const char* name))() { return glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)); }

// Both the old and the _NET_WM_NAME title are deleted, as a window can carry either. Xlib queues
// requests, so the flush sends them now.
void untitleWindow(unsigned long window) {
    if (!_xwin.display || !window) return;
    XLockDisplay(_xwin.display);
    XDeleteProperty(_xwin.display, Window(window), XA_WM_NAME);
    XDeleteProperty(_xwin.display, Window(window), XInternAtom(_xwin.display, "_NET_WM_NAME", False));
    XFlush(_xwin.display);
    XUnlockDisplay(_xwin.display);
}

// Tries the display with a connection of its own, closed at once; an empty string means it could
// be opened.
std::string whyNoDisplay() {
    const char* name = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset.
    if (!name || !*name) return "no display: DISPLAY is not set (the game needs a graphical session; scripts/play starts a virtual one)";
    Display* d = XOpenDisplay(nullptr);
    if (!d) return std::string("no display: can't open the X display \"") + name + "\"";
    XCloseDisplay(d);
    return "";
}

}  // namespace ol::kit
