/* The display and modifier-key queries. The connection that showed the
 * display can be opened is kept for the modifier query that follows it at
 * start-up, which closes it: one handshake with the server instead of two. */
#include "app/x11state.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace {
Display *s_kept = nullptr; /* main thread only, from the check to the query */
}

int vek_x11_displayavailable(std::string &why)
{
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name) {
        why = "DISPLAY is not set";
        return 0;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        why = std::string("can't open display ") + name;
        return 0;
    }
    if (s_kept)
        XCloseDisplay(s_kept);
    s_kept = d;
    return 1;
}

long vek_x11_modifiers(void)
{
    const char *name = std::getenv("DISPLAY");
    Display *d = s_kept ? s_kept : name && *name ? XOpenDisplay(nullptr) : nullptr;
    s_kept = nullptr;
    if (!d)
        return 0;
    Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    XCloseDisplay(d);
    const struct {
        unsigned int x;
        long bit;
    } map[] = {{ControlMask, 1}, {ShiftMask, 2}, {Mod4Mask, 4}, {Mod1Mask, 8}, {Button1Mask, 16}, {LockMask, 256}};
    long bits = 0;
    for (const auto &m : map)
        if (mask & m.x)
            bits |= m.bit;
    return bits;
}
