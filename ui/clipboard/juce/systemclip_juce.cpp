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
 * Another program's text is read the same way, whole (JUCE's own reader
 * stops at 400,000 bytes and knows no incremental transfers); the text of
 * our own put comes from JUCE, which holds it.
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
    XSelectInput(s_display, s_requestor, PropertyChangeMask); /* the chunks of an incremental transfer */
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

/* Waits for the next new value of the requestor's property; false after kWaitMs. */
bool wait_newvalue(Atom property)
{
    for (int waited = 0; waited < kWaitMs; waited += 10) {
        XEvent e;
        while (XCheckTypedWindowEvent(s_display, s_requestor, PropertyNotify, &e))
            if (e.xproperty.atom == property && e.xproperty.state == PropertyNewValue)
                return true;
        pollfd fd = {ConnectionNumber(s_display), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    return false;
}

/* Takes the property's whole value (deleting it); false when there is none. */
bool take_property(Atom property, Atom &type, std::vector<unsigned char> &out)
{
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(s_display, s_requestor, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success)
        return false;
    if (data)
        out.insert(out.end(), data, data + count * (format == 32 ? sizeof(long) : (size_t)format / 8));
    if (data)
        XFree(data);
    return data != nullptr;
}

/* The clipboard converted to a target, as bytes, whole however large: in
 * one property, or in the chunks of an incremental transfer (INCR), each
 * taken as it comes until the empty one; false without an answer, past
 * SYSTEMCLIP_TEXT_MAX bytes, or when a chunk does not come. */
bool fetch(Atom target, std::vector<unsigned char> &out)
{
    Atom clipboard = XInternAtom(s_display, "CLIPBOARD", False), property = XInternAtom(s_display, "VEK_CLIP", False);
    XConvertSelection(s_display, clipboard, target, property, s_requestor, CurrentTime);
    XFlush(s_display);
    XEvent reply;
    if (!wait_selection(reply) || reply.xselection.property == None)
        return false;
    Atom type = None;
    std::vector<unsigned char> first;
    if (!take_property(property, type, first))
        return false;
    XFlush(s_display);
    if (type != XInternAtom(s_display, "INCR", False)) {
        out = std::move(first);
        return true;
    }
    out.clear();
    for (;;) {
        if (!wait_newvalue(property))
            return false;
        std::vector<unsigned char> chunk;
        take_property(property, type, chunk);
        XFlush(s_display);
        if (chunk.empty())
            return true;
        out.insert(out.end(), chunk.begin(), chunk.end());
        if (out.size() > SYSTEMCLIP_TEXT_MAX)
            return false;
    }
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

/* Another program's text, whole: the toolkit's reader stops at 400,000
 * bytes. Null when another program holds none (or this one holds it). */
char *others_text(long *length)
{
    settle_own_put();
    if (!s_watching)
        return nullptr;
    Window owner = XGetSelectionOwner(s_display, XInternAtom(s_display, "CLIPBOARD", False));
    if (owner == None || owner == s_owner || s_expectown)
        return nullptr;
    std::vector<unsigned char> bytes;
    if (!fetch(XInternAtom(s_display, "UTF8_STRING", False), bytes) && !fetch(XA_STRING, bytes))
        return nullptr;
    if (bytes.size() > SYSTEMCLIP_TEXT_MAX) {
        error("the clipboard holds more than %ld bytes of text: paste refused", (long)SYSTEMCLIP_TEXT_MAX);
        bytes.clear();
    }
    char *out = (char *)sysmem_newptr((long)bytes.size() + 1);
    if (out) {
        if (!bytes.empty())
            std::memcpy(out, bytes.data(), bytes.size());
        out[bytes.size()] = 0;
        *length = (long)std::strlen(out);
    }
    return out;
}

char *x11_gettext(long *length)
{
    if (char *text = others_text(length))
        return text;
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
