/* Display and modifier-key queries on a connection of their own. */
#include "app/x11state.h"

#include <X11/Xlib.h>
#include <cstdlib>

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
    XCloseDisplay(d);
    return 1;
}

long vek_x11_modifiers(void)
{
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name)
        return 0;
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return 0;
    Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    XCloseDisplay(d);
    long bits = 0;
    if (mask & ControlMask)
        bits |= 1;
    if (mask & ShiftMask)
        bits |= 2;
    if (mask & Mod4Mask)
        bits |= 4;
    if (mask & Mod1Mask)
        bits |= 8;
    return bits;
}
