/* The display and modifier-key queries, each on a connection of its own. */
#include "app/x11state.h"

#include <X11/Xlib.h>
#include <cstdlib>

// Both queries read DISPLAY first and treat unset and empty alike. Each then opens, uses and
// closes its Xlib connection before returning, so no state passes between calls.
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
    Display *d = name && *name ? XOpenDisplay(nullptr) : nullptr;
    if (!d)
        return 0;
    Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    XCloseDisplay(d);
    // Pairs X mask bits with the kernel's bits: Ctrl and Shift held with Caps Lock on give 1 + 2 +
    // 256 = 259.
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
