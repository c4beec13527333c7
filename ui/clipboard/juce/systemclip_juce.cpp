/* The desktop's clipboard under X11, installed as the system clipboard's
 * backend when the program starts with a display.
 *
 * Text goes through JUCE's clipboard, which owns the CLIPBOARD selection
 * after a put and serves it to other programs from the message loop. The
 * change count comes from the XFixes extension on a connection of its own:
 * every change of the selection's owner, by any program, is one event, so
 * counting them tells a cache whether the clipboard may have changed
 * without fetching its text. Without XFixes every read counts as a change.
 *
 * Images are read from other programs on the same connection: the
 * clipboard's targets, then the first image form the image codecs read
 * (PNG, JPEG, GIF). The clipboard this program owns holds text only, so it
 * is never asked (it could not answer while this thread waits).
 *
 * JUCE reads an empty text and no text alike as "", so an empty read asks
 * who owns the clipboard: our own put holds a text, as does another
 * program whose targets offer a text form; no owner holds none. */
#include "ui/clipboard/juce/systemclip_juce.h"
#include "patcher/clipboard/systemclip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/jgraphics.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

Display *s_display;
int s_eventbase;
bool s_watching;
long s_changes;
Window s_requestor;   /* receives the images asked for */
Window s_owner;       /* the window that owns the clipboard after our own put */
bool s_expectown;     /* a put of ours whose owner change has not been seen yet */
const int kWaitMs = 500;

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
    s_requestor = XCreateSimpleWindow(s_display, DefaultRootWindow(s_display), 0, 0, 1, 1, 0, 0, 0);
    XFlush(s_display);
    s_watching = true;
}

void take_event(const XEvent &e)
{
    if (e.type != s_eventbase + XFixesSelectionNotify)
        return;
    s_changes++;
    if (s_expectown) {
        s_owner = ((const XFixesSelectionNotifyEvent &)e).owner;
        s_expectown = false;
    }
}

/* Waits for the reply to a conversion; false after kWaitMs. */
bool wait_selection(XEvent &reply)
{
    for (int waited = 0; waited < kWaitMs; waited += 10) {
        if (XCheckTypedWindowEvent(s_display, s_requestor, SelectionNotify, &reply))
            return true;
        pollfd fd = {ConnectionNumber(s_display), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    return false;
}

/* The clipboard converted to a target, as bytes; false without an answer. */
bool fetch(Atom target, std::vector<unsigned char> &out)
{
    Atom clipboard = XInternAtom(s_display, "CLIPBOARD", False), property = XInternAtom(s_display, "VEK_CLIP", False);
    XConvertSelection(s_display, clipboard, target, property, s_requestor, CurrentTime);
    XFlush(s_display);
    XEvent reply;
    if (!wait_selection(reply) || reply.xselection.property == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(s_display, s_requestor, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success)
        return false;
    bool ok = data && type != XInternAtom(s_display, "INCR", False);
    if (ok)
        out.assign(data, data + count * (format == 32 ? sizeof(long) : (size_t)format / 8));
    if (data)
        XFree(data);
    return ok;
}

/* The first of forms (in their order) that another program's clipboard
 * offers, None when none. */
Atom offered_form(std::initializer_list<const char *> forms)
{
    std::vector<unsigned char> bytes;
    if (!fetch(XInternAtom(s_display, "TARGETS", False), bytes))
        return None;
    const Atom *offered = (const Atom *)bytes.data();
    size_t n = bytes.size() / sizeof(Atom);
    for (const char *form : forms) {
        Atom want = XInternAtom(s_display, form, False);
        for (size_t i = 0; i < n; i++)
            if (offered[i] == want)
                return want;
    }
    return None;
}

long x11_changenumber()
{
    watch();
    if (!s_watching)
        return ++s_changes;
    while (XPending(s_display)) {
        XEvent e;
        XNextEvent(s_display, &e);
        take_event(e);
    }
    return s_changes;
}

/* Waits up to 100 ms for the owner change of our own last put. */
void settle_own_put()
{
    x11_changenumber();
    for (int waited = 0; s_expectown && waited < 100; waited += 10)
        usleep(10 * 1000), x11_changenumber();
}

/* After an empty read: whether the clipboard holds an empty text rather
 * than none. Without the change events our own put cannot be told from
 * another program's, so any owner counts as holding a text. */
bool holds_text()
{
    settle_own_put();
    if (!s_display)
        return false;
    Window owner = XGetSelectionOwner(s_display, XInternAtom(s_display, "CLIPBOARD", False));
    if (owner == None)
        return false;
    if (!s_watching || owner == s_owner || s_expectown)
        return true;
    return offered_form({"UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8", "text/plain"}) != None;
}

char *x11_gettext(long *length)
{
    juce::String text = juce::SystemClipboard::getTextFromClipboard();
    if (text.isEmpty() && !holds_text())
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
    watch();
    s_expectown = s_watching;
    juce::SystemClipboard::copyTextToClipboard(juce::String::fromUTF8(text, (int)length));
}

long x11_getimage(t_jsurface **surface)
{
    settle_own_put();
    if (!s_watching)
        return -1;
    Window owner = XGetSelectionOwner(s_display, XInternAtom(s_display, "CLIPBOARD", False));
    if (owner == None || owner == s_owner || s_expectown)
        return -1;
    Atom target = offered_form({"image/png", "image/jpeg", "image/gif"});
    if (target == None)
        return -1;
    if (!surface)
        return 0;
    std::vector<unsigned char> bytes;
    if (!fetch(target, bytes) || bytes.empty())
        return -1;
    *surface = jgraphics_image_surface_create_from_filedata(bytes.data(), (unsigned long)bytes.size());
    return *surface ? 0 : -1;
}

const systemclip_backend s_x11 = {x11_gettext, x11_puttext, x11_getimage, x11_changenumber};

} // namespace

/* The desktop clipboard only where there is a desktop. */
void systemclip_juce_install(void)
{
    const char *display = std::getenv("DISPLAY");
    if (display && *display)
        systemclip_setbackend(&s_x11);
}
