/* The menus' hooks of platform.h, and the window-manager atoms interned
 * ahead of the toolkit.
 *
 * The atoms are interned on a connection of their own that stays open for
 * the run: the server forgets its atoms when its last client leaves, so
 * closing it before the toolkit connects could undo the work.
 *
 * The toolkit reads the X connection only when its socket has data, but
 * every request that waits for a reply also reads the events the server
 * sent meanwhile into the library's queue, where they stay until more data
 * arrives. Its window destruction scans that whole queue for the window's
 * events, so a long run of work without returning to the loop (opening
 * many patchers) makes each later close cost the whole backlog. */
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/windows/platform.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <clocale>
#include <string>

namespace {

vekwindows_menuhooks s_menus;

} // namespace

void vekwindows_setmenuhooks(const vekwindows_menuhooks *hooks) { s_menus = hooks ? *hooks : vekwindows_menuhooks{}; }

void vekwindows_menubar_process(long item)
{
    if (s_menus.menubar_process)
        s_menus.menubar_process(item);
}

void vekwindows_menuupdate(void)
{
    if (s_menus.update)
        s_menus.update();
}

void vekwindows_cleartargetwind(object *window)
{
    if (s_menus.cleartargetwind)
        s_menus.cleartargetwind(window);
}

void *vekwindows_menubarmodel(void) { return s_menus.menubarmodel ? s_menus.menubarmodel() : nullptr; }

void *vekwindows_menukeylistener(void) { return s_menus.keylistener ? s_menus.keylistener() : nullptr; }

void *vekwindows_makemenubar(void *model) { return s_menus.makemenubar ? s_menus.makemenubar(model) : nullptr; }

namespace {

const char *const kWindowAtoms[] = {"WM_PROTOCOLS",        "WM_TAKE_FOCUS", "WM_DELETE_WINDOW",    "_NET_WM_PING",
                                    "WM_CHANGE_STATE",     "WM_STATE",      "_NET_WM_STATE",       "_NET_WM_STATE_HIDDEN",
                                    "_NET_WM_WINDOW_TYPE", "_NET_FRAME_EXTENTS"};

/* A server starts over when its last client leaves, and drops a
 * connection it is still setting up at that moment (another program's
 * last window closing as this one starts): the next attempt reaches the
 * server started over. Without a server each attempt fails at once. */
constexpr int kConnectAttempts = 4;

} // namespace

void *vek_x11_window_atoms_connection(const char *display)
{
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt)
        if (Display *d = XOpenDisplay(display)) {
            for (const char *name : kWindowAtoms)
                XInternAtom(d, name, False);
            return d;
        }
    return nullptr;
}

void vek_x11_intern_window_atoms(void)
{
    static void *const kept = vek_x11_window_atoms_connection(nullptr);
    (void)kept;
}

namespace {

::Display *toolkit_display()
{
    auto *xws = juce::XWindowSystem::getInstanceWithoutCreating();
    return xws ? xws->getDisplay() : nullptr;
}

/* Whether events wait in the library's queue. Read without the display's
 * lock: this runs at every frame of every window, the queue is filled only
 * on this thread, and a count read stale is read again next frame. */
bool has_queued(::Display *d) { return d && XQLength(d) > 0; }

} // namespace

void vek_x11_ignore_root_structure(void)
{
    static ::Display *done = nullptr;
    ::Display *d = juce::XWindowSystem::getInstance()->getDisplay();
    if (!d || d == done)
        return;
    done = d;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XSelectInput(d, DefaultRootWindow(d), NoEventMask);
}

void vek_x11_prepare_keys(void)
{
    static ::Display *done = nullptr;
    ::Display *d = toolkit_display();
    if (!d || d == done)
        return;
    done = d;
    const char *current = setlocale(LC_ALL, nullptr);
    const std::string was = current ? current : "";
    setlocale(LC_ALL, "");
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XKeyEvent key{};
        key.type = 2; /* KeyPress, a name the toolkit takes for its own class */
        key.display = d;
        key.window = DefaultRootWindow(d);
        key.root = key.window;
        key.same_screen = True;
        key.keycode = XKeysymToKeycode(d, XK_a);
        char text[16];
        KeySym sym = 0;
        if (key.keycode)
            XLookupString(&key, text, sizeof text, &sym, nullptr);
    }
    if (!was.empty())
        setlocale(LC_ALL, was.c_str());
}

void vek_x11_dispatch_queued(void)
{
    ::Display *d = toolkit_display();
    if (d && XEventsQueued(d, QueuedAlready) > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(d));
}

void vek_x11_take_exposures(void *window)
{
    ::Display *d = toolkit_display();
    if (!has_queued(d))
        return;
    juce::ComponentPeer *peer = window ? ((juce::Component *)window)->getPeer() : nullptr;
    if (!peer)
        return;
    const auto handle = (::Window)peer->getNativeHandle();
    const double scale = peer->getPlatformScaleFactor();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XEvent e;
    while (XCheckTypedWindowEvent(d, handle, Expose, &e))
        peer->repaint(juce::Rectangle<int>(e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height) / scale);
}

void vek_x11_dispatch_queued_soon(void)
{
    static bool posted = false;
    ::Display *d = toolkit_display();
    if (posted || !has_queued(d))
        return;
    posted = juce::MessageManager::callAsync([] {
        posted = false;
        vek_x11_dispatch_queued();
    });
}

void vek_x11_place_framed(void *window, int x, int y)
{
    ::Display *d = toolkit_display();
    juce::ComponentPeer *peer = window ? ((juce::Component *)window)->getPeer() : nullptr;
    const auto frame = peer ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
    if (!d || !frame)
        return;
    const double scale = peer->getPlatformScaleFactor();
    const juce::Point<int> at = juce::Desktop::getInstance().getDisplays().logicalToPhysical(juce::Point<int>(x, y));
    const juce::BorderSize<int> border = frame->multipliedBy(scale);
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XMoveWindow(d, (::Window)peer->getNativeHandle(), at.x - border.getLeft(), at.y - border.getTop());
}
