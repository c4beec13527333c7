// The X input driver of xinput.h. After each event, a barrier: once the
// driver's own connection is in step with the server, the server has made
// every event the fake one causes; a round trip on the toolkit's
// connection then brings them all into its queue, and its handler of the
// connection handles them before the call returns.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/support/ui/xinput.h"
#include "tests/support/ui/loop.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/extensions/XTest.h>

namespace vektest {

namespace {

::Display *dpy(void *d) { return (::Display *)d; }

::Display *toolkit_display()
{
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system ? system->getDisplay() : nullptr;
}

// The toolkit's window system starts before any connection of ours, as it
// starts Xlib's thread support and its error handlers.
bool display_with_toolkit()
{
    if (!have_display())
        return false;
    juce::XWindowSystem::getInstance();
    return true;
}

} // namespace

bool mapped(juce::Component &c)
{
    static ::Display *const display = display_with_toolkit() ? XOpenDisplay(nullptr) : nullptr;
    juce::ComponentPeer *peer = c.getPeer();
    XWindowAttributes attributes;
    return display && peer && c.isShowing() &&
           XGetWindowAttributes(display, (::Window)(uintptr_t)peer->getNativeHandle(), &attributes) &&
           attributes.map_state == IsViewable;
}

bool showing(juce::Component &c)
{
    return run_until([&c] { return mapped(c); });
}

void toolkit_catch_up()
{
    ::Display *d = toolkit_display();
    if (d) {
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync(d, False);
        }
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(d));
    }
    pump();
}

XInput::XInput() : display_(display_with_toolkit() ? XOpenDisplay(nullptr) : nullptr)
{
    int event, error, major, minor;
    if (display_ && !XTestQueryExtension(dpy(display_), &event, &error, &major, &minor)) {
        XCloseDisplay(dpy(display_));
        display_ = nullptr;
    }
}

XInput::~XInput()
{
    if (display_)
        XCloseDisplay(dpy(display_));
}

void XInput::send_motion(juce::Point<int> p)
{
    if (!display_)
        return;
    XTestFakeMotionEvent(dpy(display_), -1, p.x, p.y, CurrentTime);
    XSync(dpy(display_), False);
}

void XInput::send_button(bool down, int which)
{
    if (!display_)
        return;
    XTestFakeButtonEvent(dpy(display_), (unsigned)which, down ? True : False, CurrentTime);
    XSync(dpy(display_), False);
}

void XInput::send_key(const char *name, bool down)
{
    if (!display_)
        return;
    XTestFakeKeyEvent(dpy(display_), keycode(name), down ? True : False, CurrentTime);
    XSync(dpy(display_), False);
}

unsigned XInput::keycode(const char *name) const
{
    return display_ ? XKeysymToKeycode(dpy(display_), XStringToKeysym(name)) : 0;
}

bool XInput::move_to(juce::Point<int> p)
{
    send_motion(p);
    toolkit_catch_up();
    return ready();
}

bool XInput::button(bool down, int which)
{
    send_button(down, which);
    toolkit_catch_up();
    return ready();
}

bool XInput::click(juce::Point<int> p, int which)
{
    move_to(p);
    button(true, which);
    return button(false, which);
}

bool XInput::key(const char *name, bool down)
{
    send_key(name, down);
    toolkit_catch_up();
    return ready();
}

bool XInput::tap(const char *name)
{
    key(name, true);
    return key(name, false);
}

bool XInput::type(const std::string &text)
{
    for (char ch : text) {
        const bool upper = ch >= 'A' && ch <= 'Z';
        const char name[2] = {upper ? char(ch - 'A' + 'a') : ch, 0};
        if (upper)
            key("Shift_L", true);
        tap(ch == ' ' ? "space" : name);
        if (upper)
            key("Shift_L", false);
    }
    return ready();
}

void XInput::raise(juce::Component &c)
{
    juce::ComponentPeer *peer = c.getPeer();
    if (!display_ || !peer)
        return;
    XRaiseWindow(dpy(display_), (::Window)(uintptr_t)peer->getNativeHandle());
    XSync(dpy(display_), False);
    toolkit_catch_up();
}

} // namespace vektest
