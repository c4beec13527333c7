// Key events faked on a connection of the test's own.
#include "ui/tests/xkeys.h"
#include "ui/tests/windowtest.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace wintest {

XKeys::XKeys() : display_(XOpenDisplay(nullptr)) {}

XKeys::~XKeys()
{
    if (display_)
        XCloseDisplay((Display *)display_);
}

void XKeys::press(const char *key) { send(key, true); }

void XKeys::release(const char *key) { send(key, false); }

void XKeys::tap(const char *key)
{
    press(key);
    release(key);
}

void XKeys::send(const char *key, bool down)
{
    auto *d = (Display *)display_;
    // XOpenDisplay gives null when no X server can be reached, and then every key call quietly
    // does nothing.
    if (!d)
        return;
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XStringToKeysym(key)), down ? True : False, CurrentTime);
    // Xlib buffers its requests, so without this the fake event could sit unsent in the client;
    // False keeps events already queued.
    XSync(d, False);
    settle(30);
}

} // namespace wintest
