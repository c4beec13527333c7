/* The toolkit reads its X connection in one loop: XPending, then XNextEvent
 * and the event's dispatch, until nothing is pending. Its calls go through
 * the wrapper's table of X functions, so the two are wrapped here: the
 * loop's XNextEvent opens the event's context and the loop's next XPending
 * closes it. The loop's two call sites are learnt from the first event
 * (an XNextEvent straight after an XPending); the handlers' own calls (the
 * key-release auto-repeat check, the coalescing of exposes) come from other
 * sites and leave the context open. A modal loop run from a handler calls
 * the loop again deeper on the stack: its XPending closes only the contexts
 * opened at its own depth. */
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/shellui/eventcontexts.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

std::vector<EventContextListener *> s_listeners;

struct Open {
    uintptr_t stack; // 0 for a context opened by hand
};
std::vector<Open> s_open;

// Calls of one loop pass come from one frame; a nested loop runs far
// deeper than a few frames' difference.
constexpr uintptr_t kSameLevel = 1024;

juce::X11Symbols::XPending s_pending = nullptr;
juce::X11Symbols::XNextEvent s_nextevent = nullptr;
void *s_pendingsite = nullptr, *s_nextsite = nullptr;
void *s_lastpending = nullptr; // the site of the last XPending, until an XNextEvent
bool s_pendinglast = false;

// The toolkit's X header takes this name for its key class.
constexpr int kKeyPress = 2;

Atom s_drops[5];
bool s_dropsknown = false;

void begin(EventContextType type, void *data, uintptr_t stack)
{
    s_open.push_back({stack});
    const int depth = (int)s_open.size();
    for (EventContextListener *l : std::vector<EventContextListener *>(s_listeners))
        l->eventContextBegin(type, data, depth);
}

void end_top()
{
    const int depth = (int)s_open.size();
    s_open.pop_back();
    for (EventContextListener *l : std::vector<EventContextListener *>(s_listeners))
        l->eventContextEnd(depth);
}

// Closes the contexts a loop opened at this depth or deeper.
void end_level(uintptr_t stack)
{
    while (!s_open.empty() && s_open.back().stack != 0 && s_open.back().stack <= stack + kSameLevel)
        end_top();
}

int wrapped_pending(::Display *d)
{
    char here;
    void *site = __builtin_return_address(0);
    if (site == s_pendingsite)
        end_level((uintptr_t)&here);
    s_lastpending = site;
    s_pendinglast = true;
    return s_pending(d);
}

int wrapped_nextevent(::Display *d, XEvent *e)
{
    char here;
    void *site = __builtin_return_address(0);
    if (!s_nextsite && s_pendinglast) {
        s_nextsite = site;
        s_pendingsite = s_lastpending;
    }
    s_pendinglast = false;
    const int r = s_nextevent(d, e);
    if (site == s_nextsite)
        begin(eventcontexts_type_of(e), nullptr, (uintptr_t)&here);
    return r;
}

void learn_drop_atoms(::Display *d)
{
    if (s_dropsknown || !d)
        return;
    const char *names[] = {"XdndEnter", "XdndPosition", "XdndDrop", "XdndLeave", "XdndStatus"};
    for (int i = 0; i < 5; ++i)
        s_drops[i] = XInternAtom(d, names[i], False);
    s_dropsknown = true;
}

} // namespace

void eventcontexts_addlistener(EventContextListener *listener)
{
    if (listener && std::find(s_listeners.begin(), s_listeners.end(), listener) == s_listeners.end())
        s_listeners.push_back(listener);
}

void eventcontexts_removelistener(EventContextListener *listener)
{
    s_listeners.erase(std::remove(s_listeners.begin(), s_listeners.end(), listener), s_listeners.end());
}

void eventcontexts_install()
{
    auto *system = juce::XWindowSystem::getInstance();
    auto *x = juce::X11Symbols::getInstance();
    if (!system || !system->getDisplay() || s_pending)
        return;
    learn_drop_atoms(system->getDisplay());
    s_pending = x->xPending, s_nextevent = x->xNextEvent;
    x->xPending = wrapped_pending;
    x->xNextEvent = wrapped_nextevent;
}

void eventcontexts_uninstall()
{
    if (!s_pending)
        return;
    while (!s_open.empty())
        end_top();
    auto *x = juce::X11Symbols::getInstanceWithoutCreating();
    if (x && x->xPending == wrapped_pending)
        x->xPending = s_pending, x->xNextEvent = s_nextevent;
    s_pending = nullptr, s_nextevent = nullptr;
    s_pendingsite = s_nextsite = s_lastpending = nullptr;
    s_pendinglast = false;
}

void eventcontexts_begin(EventContextType type, void *data) { begin(type, data, 0); }

void eventcontexts_end()
{
    // a hand-made context closes the loop's contexts opened inside it too
    while (!s_open.empty() && s_open.back().stack != 0)
        end_top();
    if (!s_open.empty())
        end_top();
}

int eventcontexts_depth() { return (int)s_open.size(); }

EventContextType eventcontexts_type_of(const void *xevent)
{
    const XEvent &e = *(const XEvent *)xevent;
    switch (e.type) {
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
    case SelectionNotify: // the data of a drop
        return EventContextType::mouse;
    case kKeyPress:
    case KeyRelease:
    case KeymapNotify:
    case MappingNotify:
        return EventContextType::key;
    case Expose:
    case GraphicsExpose:
    case NoExpose:
        return EventContextType::paint;
    case ConfigureNotify:
    case MapNotify:
    case UnmapNotify:
    case ReparentNotify:
    case VisibilityNotify:
    case FocusIn:
    case FocusOut:
    case CirculateNotify:
    case DestroyNotify:
        return EventContextType::window;
    case ClientMessage:
        for (Atom a : s_drops)
            if (s_dropsknown && e.xclient.message_type == a)
                return EventContextType::mouse;
        return EventContextType::window; // close requests, focus taking, pings
    default:
        return EventContextType::other;
    }
}

PaintContextRenderer::PaintContextRenderer(const juce::Image &image, juce::Point<int> origin,
                                           const juce::RectangleList<int> &clip)
    : juce::LowLevelGraphicsSoftwareRenderer(image, origin, clip)
{
    eventcontexts_begin(EventContextType::paint, nullptr);
}

PaintContextRenderer::~PaintContextRenderer() { eventcontexts_end(); }
