/* The desktop's clipboard under X11, installed as the system clipboard's
 * backend when the program starts with a display.
 *
 * Text goes through JUCE's clipboard, which owns the CLIPBOARD selection
 * after a put and serves it to other programs from the message loop. The
 * change count comes from the XFixes extension on a connection of its own:
 * every change of the selection's owner, by any program, is one event, so
 * counting them tells a cache whether the clipboard may have changed
 * without fetching its text. Without XFixes every read counts as a change. */
#include "ui/clipboard/systemclip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <cstdlib>
#include <cstring>

namespace {

Display *s_display;
int s_eventbase;
bool s_watching;
long s_changes;

void watch()
{
    static bool tried;
    if (tried)
        return;
    tried = true;
    s_display = XOpenDisplay(nullptr);
    int errorbase = 0;
    if (!s_display || !XFixesQueryExtension(s_display, &s_eventbase, &errorbase))
        return;
    Atom clipboard = XInternAtom(s_display, "CLIPBOARD", False);
    XFixesSelectSelectionInput(s_display, DefaultRootWindow(s_display), clipboard,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XFlush(s_display);
    s_watching = true;
}

long x11_changenumber()
{
    watch();
    if (!s_watching)
        return ++s_changes;
    while (XPending(s_display)) {
        XEvent e;
        XNextEvent(s_display, &e);
        if (e.type == s_eventbase + XFixesSelectionNotify)
            s_changes++;
    }
    return s_changes;
}

char *x11_gettext(long *length)
{
    juce::String text = juce::SystemClipboard::getTextFromClipboard();
    if (text.isEmpty())
        return nullptr;
    const char *utf8 = text.toRawUTF8();
    size_t n = std::strlen(utf8);
    char *out = (char *)sysmem_newptr((long)n + 1);
    if (out) {
        std::memcpy(out, utf8, n + 1);
        *length = (long)n;
    }
    return out;
}

void x11_puttext(const char *text, long length)
{
    juce::SystemClipboard::copyTextToClipboard(juce::String::fromUTF8(text, (int)length));
}

long x11_getimage(t_jsurface **) { return -1; }

const systemclip_backend s_x11 = {x11_gettext, x11_puttext, x11_getimage, x11_changenumber};

/* The desktop clipboard only where there is a desktop. */
struct installer {
    installer()
    {
        const char *display = std::getenv("DISPLAY");
        if (display && *display)
            systemclip_setbackend(&s_x11);
    }
} s_installer;

} // namespace
