/* Display and modifier queries on a connection of their own. */
#include "app/x11state.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex s_lock;
Display *s_display = nullptr;
bool s_tried = false;

/* The shared connection, or null without a display; call with s_lock held. */
Display *display_locked()
{
    if (!s_tried) {
        s_tried = true;
        const char *name = std::getenv("DISPLAY");
        if (name && *name)
            s_display = XOpenDisplay(nullptr);
    }
    return s_display;
}

} // namespace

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
    std::lock_guard<std::mutex> guard(s_lock);
    Display *d = display_locked();
    if (!d)
        return 0;
    Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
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
