/* Window order, input state, cursor, menu-bar mode and the clipboard count.
 * The window order is the X server's stacking order of the windows' frames
 * (what the user sees), kept to visible top-level windows so menus and
 * tooltips never count; without a server it is the toolkit's desktop
 * order. Input state is asked of the X server through one display
 * connection opened on first use and kept for the run (main thread only).
 * A key code is the platform's own, the X server's key code. */
#include "ui/shellui/nativewindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

Display *display();

/* The child of the root that holds w: its frame, or w itself without a
 * window manager. */
Window frameOf(Display *d, Window w)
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

/* Candidates front first in the server's stacking order; any the server
 * does not list keep the desktop order after them. */
std::vector<juce::Component *> stacked(Display *d, std::vector<juce::Component *> candidates)
{
    std::vector<std::pair<Window, juce::Component *>> frames;
    for (juce::Component *c : candidates)
        frames.emplace_back(frameOf(d, (Window)(uintptr_t)nativewindows_viewof(c)), c);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        return candidates;
    std::vector<juce::Component *> out;
    for (unsigned i = n; i-- > 0;)   // the server lists bottom to top
        for (auto &f : frames)
            if (f.second && f.first == children[i]) {
                out.push_back(f.second);
                f.second = nullptr;
            }
    if (children)
        XFree(children);
    for (auto &f : frames)
        if (f.second)
            out.push_back(f.second);
    return out;
}

std::vector<juce::Component *> windowsFrontToBack()
{
    std::vector<juce::Component *> out;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *c = desktop.getComponent(i);
        if (c && c->isVisible() && c->getPeer() && dynamic_cast<juce::TopLevelWindow *>(c))
            out.push_back(c);
    }
    Display *d = display();
    return d ? stacked(d, std::move(out)) : out;
}

int indexOf(const std::vector<juce::Component *> &windows, void *view)
{
    juce::Component *w = nativewindows_windowforview(view);
    auto it = std::find(windows.begin(), windows.end(), w);
    return w && it != windows.end() ? int(it - windows.begin()) : -1;
}

void *viewAt(const std::vector<juce::Component *> &windows, int index)
{
    return index >= 0 && index < int(windows.size()) ? nativewindows_viewof(windows[size_t(index)]) : nullptr;
}

/* ---- the X server's input state ---- */

Display *display()
{
    static std::once_flag once;
    static Display *d;
    std::call_once(once, [] { d = XOpenDisplay(nullptr); });
    return d;
}

bool keycodeDown(Display *d, unsigned code)
{
    char keys[32];
    XQueryKeymap(d, keys);
    return code && code < 256 && (keys[code / 8] & (1 << (code % 8)));
}

long keysymDown(KeySym sym)
{
    Display *d = display();
    if (!d)
        return 0;
    return keycodeDown(d, XKeysymToKeycode(d, sym)) ? 1 : 0;
}

unsigned pointerMask()
{
    Display *d = display();
    if (!d)
        return 0;
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return mask;
}

int s_cursorhides;

} // namespace

juce::Component *nativewindows_windowforview(void *view)
{
    if (!view)
        return nullptr;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); i++) {
        juce::Component *c = desktop.getComponent(i);
        if (c == view || nativewindows_viewof(c) == view)
            return c;
    }
    return nullptr;
}

void *nativewindows_viewof(juce::Component *window)
{
    juce::ComponentPeer *peer = window ? window->getPeer() : nullptr;
    return peer ? peer->getNativeHandle() : nullptr;
}

void *cocoa_utils_nextwindow(void *view)
{
    std::vector<juce::Component *> windows = windowsFrontToBack();
    int i = indexOf(windows, view);
    return i < 0 ? nullptr : viewAt(windows, i + 1);
}

void *cocoa_utils_prevwindow(void *view)
{
    std::vector<juce::Component *> windows = windowsFrontToBack();
    int i = indexOf(windows, view);
    if (i < 0)
        return nullptr;
    return viewAt(windows, i == 0 ? int(windows.size()) - 1 : i - 1);
}

void *cocoa_utils_topwindow()
{
    return viewAt(windowsFrontToBack(), 0);
}

void *cocoa_utils_bottomwindow()
{
    std::vector<juce::Component *> windows = windowsFrontToBack();
    return viewAt(windows, int(windows.size()) - 1);
}

void nativewindows_raise(void *view)
{
    Display *d = display();
    Window frame = d && view ? frameOf(d, (Window)(uintptr_t)view) : 0;
    if (frame) {
        XRaiseWindow(d, frame);
        XSync(d, False);
    }
}

void nativewindows_putbehind(void *view, void *otherview)
{
    Display *d = display();
    if (!d || !view || !otherview)
        return;
    Window stack[2] = {frameOf(d, (Window)(uintptr_t)otherview), frameOf(d, (Window)(uintptr_t)view)};
    if (stack[0] && stack[1] && stack[0] != stack[1]) {
        XRestackWindows(d, stack, 2);   // the first stays above the second
        XSync(d, False);
    }
}

void nativewindows_stayabove(void *view, void *parentview)
{
    Display *d = display();
    if (!d || !view)
        return;
    if (parentview)
        XSetTransientForHint(d, (Window)(uintptr_t)view, (Window)(uintptr_t)parentview);
    else
        XDeleteProperty(d, (Window)(uintptr_t)view, XA_WM_TRANSIENT_FOR);
    XSync(d, False);
}

void cocoa_utils_zoom(void *view)
{
    if (auto *w = dynamic_cast<juce::ResizableWindow *>(nativewindows_windowforview(view)))
        w->setFullScreen(!w->isFullScreen());
}

void cocoa_utils_miniaturizeall()
{
    for (juce::Component *c : windowsFrontToBack())
        if (auto *w = dynamic_cast<juce::ResizableWindow *>(c))
            w->setMinimised(true);
}

/* The modifier queries test the left-hand keys, as the callers expect:
 * only the right-hand Shift held answers 0. */
long cocoa_utils_optiondown()
{
    return keysymDown(XK_Alt_L);
}

long cocoa_utils_shiftdown()
{
    return keysymDown(XK_Shift_L);
}

long cocoa_utils_cmddown()
{
    return keysymDown(XK_Control_L);
}

long cocoa_utils_ctrldown()
{
    return keysymDown(XK_Super_L);
}

long cocoa_utils_alphalockdown()
{
    return pointerMask() & LockMask ? 1 : 0;
}

long cocoa_utils_keydown(long code)
{
    Display *d = display();
    return d && keycodeDown(d, unsigned(code & 0xffff)) ? 1 : 0;
}

long cocoa_utils_keycodeforkeysym(long keysym)
{
    Display *d = display();
    return d ? (long)XKeysymToKeycode(d, (KeySym)keysym) : 0;
}

long cocoa_utils_cmdperioddown()
{
    if (!juce::Process::isForegroundProcess())
        return 0;
    return keysymDown(XK_period) && cocoa_utils_cmddown() ? 1 : 0;
}

long cocoa_utils_leftmousebuttondown()
{
    return pointerMask() & Button1Mask ? 1 : 0;
}

/* The server hides the cursor over the whole screen until this client
 * shows it again (XFixes 4); the toolkit's own hiding lasts only until the
 * pointer next moves over one of its windows. */
static bool serverHidesCursor(Display *d)
{
    int event = 0, error = 0, major = 4, minor = 0;
    return d && XFixesQueryExtension(d, &event, &error) && XFixesQueryVersion(d, &major, &minor) && major >= 4;
}

void cocoa_utils_hidecursor()
{
    if (s_cursorhides++ != 0)
        return;
    Display *d = display();
    if (serverHidesCursor(d)) {
        XFixesHideCursor(d, DefaultRootWindow(d));
        XFlush(d);
    } else {
        juce::Desktop::getInstance().getMainMouseSource().hideCursor();
    }
}

void cocoa_utils_showcursor()
{
    if (s_cursorhides <= 0 || --s_cursorhides != 0)
        return;
    Display *d = display();
    if (serverHidesCursor(d)) {
        XFixesShowCursor(d, DefaultRootWindow(d));
        XFlush(d);
    } else {
        juce::Desktop::getInstance().getMainMouseSource().revealCursor();
    }
}

void cocoa_utils_showmenubar(long show)
{
    juce::Desktop &desktop = juce::Desktop::getInstance();
    if (show) {
        desktop.setKioskModeComponent(nullptr);
        return;
    }
    std::vector<juce::Component *> windows = windowsFrontToBack();
    if (!windows.empty())
        desktop.setKioskModeComponent(windows.front(), false);
}

long cocoa_utils_pasteboardchangenumber()
{
    static juce::String last;
    static long changes;
    juce::String now = juce::SystemClipboard::getTextFromClipboard();
    if (now != last) {
        last = now;
        changes++;
    }
    return changes;
}
