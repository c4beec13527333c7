/* Weak definitions of the native services of platform.h, for programs
 * that do not link the application's native windows and menus: window
 * order is the X server's stacking order, key state is read from the X
 * server, and the menus hear nothing.
 *
 * One X connection of its own serves the key-state reads, opened on first
 * use and kept for the run; a mutex serialises it, as Xlib needs. */
#include "ui/windows/platform.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <mutex>
#include <vector>

namespace {

std::mutex s_xlock;

Display *xdisplay()
{
    static Display *d = XOpenDisplay(nullptr);
    return d;
}

bool keycode_down(Display *d, unsigned code)
{
    char keys[32];
    XQueryKeymap(d, keys);
    return code && code < 256 && ((keys[code >> 3] >> (code & 7)) & 1);
}

bool keysym_down(KeySym sym)
{
    std::lock_guard<std::mutex> guard(s_xlock);
    Display *d = xdisplay();
    return d && keycode_down(d, XKeysymToKeycode(d, sym));
}

unsigned pointer_mask()
{
    std::lock_guard<std::mutex> guard(s_xlock);
    Display *d = xdisplay();
    if (!d)
        return 0;
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return mask;
}

/* The child of the root window that holds w (its window-manager frame,
 * or w itself without a window manager). */
Window toplevel_of(Display *d, Window w)
{
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n))
            return 0;
        if (children)
            XFree(children);
        if (!parent || parent == root)
            return w;
        w = parent;
    }
}

/* Native views of the desktop components, front first: the X server's
 * stacking order of the root window's children, read on this process's
 * own connection. */
std::vector<void *> views_front_to_back()
{
    std::vector<std::pair<Window, void *>> peers;
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto *peer = desktop.getComponent(i)->getPeer())
            peers.emplace_back(0, peer->getNativeHandle());
    std::vector<void *> out;
    std::lock_guard<std::mutex> guard(s_xlock);
    Display *d = xdisplay();
    if (!d)
        return out;
    for (auto &p : peers)
        p.first = toplevel_of(d, (Window)(uintptr_t)p.second);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        return out;
    for (unsigned i = n; i-- > 0;) /* bottom to top as the server lists them */
        for (const auto &p : peers)
            if (p.first == children[i])
                out.push_back(p.second);
    if (children)
        XFree(children);
    return out;
}

long index_of(const std::vector<void *> &views, void *view)
{
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i] == view)
            return (long)i;
    return -1;
}

} // namespace

void vek_x11_intern_window_atoms(void)
{
    static const char *const names[] = {"WM_PROTOCOLS",     "WM_TAKE_FOCUS",        "WM_DELETE_WINDOW",
                                        "_NET_WM_PING",     "WM_CHANGE_STATE",      "WM_STATE",
                                        "_NET_WM_STATE",    "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
                                        "_NET_FRAME_EXTENTS"};
    std::lock_guard<std::mutex> guard(s_xlock);
    Display *d = xdisplay();
    if (!d)
        return;
    for (const char *name : names)
        XInternAtom(d, name, False);
    XSync(d, False);
}

void vek_x11_raise(void *view)
{
    std::lock_guard<std::mutex> guard(s_xlock);
    Display *d = xdisplay();
    if (!d || !view)
        return;
    if (Window top = toplevel_of(d, (Window)(uintptr_t)view)) {
        XRaiseWindow(d, top);
        XSync(d, False);
    }
}

void vek_x11_putbehind(void *view, void *otherview)
{
    std::lock_guard<std::mutex> guard(s_xlock);
    Display *d = xdisplay();
    if (!d || !view || !otherview)
        return;
    Window stack[2] = {toplevel_of(d, (Window)(uintptr_t)otherview), toplevel_of(d, (Window)(uintptr_t)view)};
    if (!stack[0] || !stack[1] || stack[0] == stack[1])
        return;
    XRestackWindows(d, stack, 2); /* the first stays above the second */
    XSync(d, False);
}

bool vek_x11_superdown(void) { return keysym_down(XK_Super_L) || keysym_down(XK_Super_R); }

bool vek_x11_capslock(void) { return (pointer_mask() & LockMask) != 0; }

VEK_BEGIN_C

__attribute__((weak)) void *cocoa_utils_topwindow(void)
{
    auto views = views_front_to_back();
    return views.empty() ? nullptr : views.front();
}

__attribute__((weak)) void *cocoa_utils_bottomwindow(void)
{
    auto views = views_front_to_back();
    return views.empty() ? nullptr : views.back();
}

__attribute__((weak)) void *cocoa_utils_nextwindow(void *view)
{
    auto views = views_front_to_back();
    long i = index_of(views, view);
    return i >= 0 && i + 1 < (long)views.size() ? views[i + 1] : nullptr;
}

__attribute__((weak)) void *cocoa_utils_prevwindow(void *view)
{
    auto views = views_front_to_back();
    long i = index_of(views, view);
    if (i < 0)
        return nullptr;
    return i == 0 ? views.back() : views[i - 1];
}

__attribute__((weak)) void cocoa_utils_zoom(void *view)
{
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto *peer = desktop.getComponent(i)->getPeer())
            if (peer->getNativeHandle() == view) {
                peer->setFullScreen(!peer->isFullScreen());
                return;
            }
}

__attribute__((weak)) long cocoa_utils_keydown(long code)
{
    std::lock_guard<std::mutex> guard(s_xlock);
    Display *d = xdisplay();
    return d && keycode_down(d, (unsigned)(code & 0xffff));
}

/* The left-hand keys: Command is Ctrl, Option is Alt, Control is Super. */
__attribute__((weak)) long cocoa_utils_cmddown(void) { return keysym_down(XK_Control_L); }
__attribute__((weak)) long cocoa_utils_shiftdown(void) { return keysym_down(XK_Shift_L); }
__attribute__((weak)) long cocoa_utils_alphalockdown(void) { return vek_x11_capslock(); }
__attribute__((weak)) long cocoa_utils_optiondown(void) { return keysym_down(XK_Alt_L); }
__attribute__((weak)) long cocoa_utils_ctrldown(void) { return keysym_down(XK_Super_L); }

__attribute__((weak)) long cocoa_utils_cmdperioddown(void)
{
    return juce::Process::isForegroundProcess() && keysym_down(XK_period) && keysym_down(XK_Control_L);
}

__attribute__((weak)) long cocoa_utils_leftmousebuttondown(void) { return (pointer_mask() & Button1Mask) != 0; }

__attribute__((weak)) void interface_menubar_process(long) {}

__attribute__((weak)) void sysmenu_update(void) {}

__attribute__((weak)) void jmenu_cleartargetwind(object *) {}

VEK_END_C
