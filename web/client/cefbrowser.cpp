/* The browser object keeps one counted reference to its render handler
 * (whose owner is the browser object's owner) and one to its client
 * (whose owner is the browser object). Freeing clears both owners under
 * their locks before letting go, so an engine call that comes later
 * reaches no one. Messages come on the main thread. */
#include "web/client/cefbrowser.h"
#include "web/client/client.h"
#include "web/client/renderhandler.h"
#include "kernel/logger.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Null until vekcefbrowser_initclass has registered the class; vekcefbrowser_client compares an
// object's class with it to tell browser objects from others.
vekclass *s_class = nullptr;

// The owner is a plain pointer, not counted. The handler and the client each carry one reference
// taken by hand in browser_new, so browser_free gives back exactly one of each.
struct t_vekcefbrowser {
    object ob;
    object *owner;
    VekCefRenderHandler *handler;
    VekCefClient *client;
};

void *browser_new(object *owner)
{
    auto *x = (t_vekcefbrowser *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->handler = new VekCefRenderHandler(owner);
    x->handler->incReferenceCount();
    // The client gets a counted pointer of its own to the same handler, so the handler lasts as
    // long as the client, even after browser_free has let go of both.
    x->client = new VekCefClient((object *)x, VekCefRenderHandler::Ptr(x->handler));
    x->client->incReferenceCount();
    return x;
}

void browser_free(t_vekcefbrowser *x)
{
    if (x->client) {
        // The view is closed here rather than left to the client's destructor, because another
        // reference, such as that of an open drop-down menu, can keep the client alive past the
        // release below.
        x->client->closeBrowser();
        x->client->clearOwner();
        x->client->decReferenceCount();
        x->client = nullptr;
    }
    if (x->handler) {
        x->handler->clearOwner();
        x->handler->decReferenceCount();
        x->handler = nullptr;
    }
}

// A null host makes each event function below drop its event.
vekcef::BrowserHost *host_of(t_vekcefbrowser *x) { return x->client ? x->client->getHost() : nullptr; }

/* The first load makes the windowless browser at the owner's view size. */
void browser_loadurl(t_vekcefbrowser *x, symbol *s)
{
    const std::string url = s ? s->name : "";
    if (x->client->hasBrowser()) {
        x->client->loadUrl(url);
        return;
    }
    vekcef::Rect view;
    x->handler->GetViewRect(view);
    // The mode is set before the view is made because createBrowser reads it; offscreen, the
    // window number passed below is ignored.
    x->client->setOffscreen(true, false);
    // A failed start leaves the client without a view, so the next loadurl comes this way again.
    if (!x->client->createBrowser(0, view.width, view.height, url))
        veklogger_log(nullptr, VEKLOG_ERROR, "vekcefbrowser: no web engine for %s\n", url.c_str());
}

void browser_resized(t_vekcefbrowser *x)
{
    if (vekcef::BrowserHost *h = host_of(x))
        h->WasResized();
}

template <bool On> void browser_focus(t_vekcefbrowser *x)
{
    if (vekcef::BrowserHost *h = host_of(x))
        h->SetFocus(On);
}

vekcef::KeyEvent key_event(vekcef::KeyEventType type, long keycode, long modifiers, long character)
{
    vekcef::KeyEvent e;
    e.type = type;
    e.modifiers = vekcef::event_flags(modifiers);
    e.nativeKeyCode = (int)keycode;
    e.character = (char16_t)character;
    e.unmodifiedCharacter = (char16_t)keycode;
    return e;
}

void browser_key(t_vekcefbrowser *x, object *, long keycode, long modifiers, long character)
{
    if (vekcef::BrowserHost *h = host_of(x)) {
        h->SendKeyEvent(key_event(vekcef::KeyEventType::RawKeyDown, keycode, modifiers, character));
        h->SendKeyEvent(key_event(vekcef::KeyEventType::Char, keycode, modifiers, character));
    }
}

void browser_keyup(t_vekcefbrowser *x, object *, long keycode, long modifiers, long character)
{
    if (vekcef::BrowserHost *h = host_of(x))
        h->SendKeyEvent(key_event(vekcef::KeyEventType::KeyUp, keycode, modifiers, character));
}

template <bool Leave> void browser_mousemove(t_vekcefbrowser *x, object *, _pt pt, long modifiers)
{
    if (vekcef::BrowserHost *h = host_of(x))
        h->SendMouseMoveEvent(vekcef::mouse_event(pt, modifiers), Leave);
}

// Sends one click for each button bit set in the modifiers: 48 (16 + 32) sends left, then right,
// and no button bit sends nothing. A release is found the same way, so the modifiers of a mouseup
// must still hold the released button.
template <bool Up> void browser_click(t_vekcefbrowser *x, object *, _pt pt, long modifiers)
{
    if (vekcef::BrowserHost *h = host_of(x))
        for (vekcef::MouseButton b : vekcef::held_buttons(modifiers))
            h->SendMouseClickEvent(vekcef::mouse_event(pt, modifiers), b, Up, 1);
}

void browser_wheel(t_vekcefbrowser *x, object *, _pt pt, long modifiers, double xinc, double yinc)
{
    if (vekcef::BrowserHost *h = host_of(x)) {
        int dx = 0, dy = 0;
        vekcef::wheel_deltas(xinc, yinc, dx, dy);
        h->SendMouseWheelEvent(vekcef::mouse_event(pt, modifiers), dx, dy);
    }
}

/* The owner's own "oncursorchange", called with this object and the
 * handle; its answer, or 0 without one. */
void *browser_oncursorchange(t_vekcefbrowser *x, void *cursor)
{
    if (!x->owner || !zgetfn(x->owner, gensym("oncursorchange")))
        return nullptr;
    symbol *sel = gensym("oncursorchange");
    method fn = object_method_direct_getmethod(x->owner, sel);
    // The cast fixes the signature the owner's method must have: its object, this browser and the
    // handle, answering a pointer.
    return ((void *(*)(void *, void *, void *))fn)(object_method_direct_getobject(x->owner, sel), x, cursor);
}

} // namespace

namespace vekcef {

namespace {
/* Towards zero; NaN gives 0 and values beyond the integers the nearest end. */
int truncated(double v)
{
    if (std::isnan(v))
        return 0;
    // Casting a double outside the int range is undefined in C++, hence the tests at both ends;
    // between them 2.9 gives 2 and -2.9 gives -2.
    return v <= (double)INT_MIN ? INT_MIN : v >= (double)INT_MAX ? INT_MAX : (int)v;
}
} // namespace

// Bits not in the table are dropped. Command and middle button, 1 + 64 = 65, give 128 + 32 = 160;
// bits 8 and 128 together still give the one alt flag, 8.
uint32_t event_flags(long m)
{
    static const struct {
        long bit;
        uint32_t flag;
    } kFlags[] = {{1, CommandDown},          {2, ShiftDown},         {4, ControlDown}, {8, AltDown},
                  {16, LeftMouseButton},     {32, RightMouseButton}, {64, MiddleMouseButton},
                  {256, CapsLockOn},         {128, AltDown}};
    uint32_t flags = 0;
    for (const auto &f : kFlags)
        if (m & f.bit)
            flags |= f.flag;
    return flags;
}

MouseEvent mouse_event(_pt pt, long modifiers)
{
    MouseEvent e;
    e.x = truncated(pt.x);
    e.y = truncated(pt.y);
    e.modifiers = event_flags(modifiers);
    return e;
}

std::vector<MouseButton> held_buttons(long modifiers)
{
    std::vector<MouseButton> held;
    if (modifiers & 16)
        held.push_back(MouseButton::Left);
    if (modifiers & 32)
        held.push_back(MouseButton::Right);
    if (modifiers & 64)
        held.push_back(MouseButton::Middle);
    return held;
}

void wheel_deltas(double x, double y, int &dx, int &dy)
{
    // The fraction goes before the multiplication, so 0.9 gives 0, 1.7 gives 10 and -2.5 gives
    // -20. The product is made in long long and then clamped, since ten times a large int would
    // overflow.
    const auto times10 = [](double v) { return (int)std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, truncated(v) * 10LL)); };
    dx = times10(x);
    dy = times10(y);
}

} // namespace vekcef

VekCefClient *vekcefbrowser_client(object *x)
{
    return x && s_class && object_class(x) == s_class ? ((t_vekcefbrowser *)x)->client : nullptr;
}

VekCefRenderHandler *vekcefbrowser_renderhandler(object *x)
{
    // Asking for the client first also checks the class, and makes the handler unavailable once
    // browser_free has cleared the client.
    return vekcefbrowser_client(x) ? ((t_vekcefbrowser *)x)->handler : nullptr;
}

VEK_BEGIN_C

void vekcefbrowser_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("vekcefbrowser", (method)browser_new, (method)browser_free, sizeof(t_vekcefbrowser),
                            nullptr, ATOM_CANT, 0L);
    // The casts to method hide the signatures, so a sender must pass just the arguments its
    // function takes. Enter, move and drag share one function, as only leaving differs for the
    // host.
    static const struct {
        method fn;
        const char *name;
    } kMessages[] = {
        {(method)browser_loadurl, "loadurl"},
        {(method)browser_resized, "resized"},
        {(method)browser_focus<true>, "focusgained"},
        {(method)browser_focus<false>, "focuslost"},
        {(method)browser_key, "key"},
        {(method)browser_keyup, "keyup"},
        {(method)browser_mousemove<false>, "mouseenter"},
        {(method)browser_mousemove<false>, "mousemove"},
        {(method)browser_mousemove<false>, "mousedrag"},
        {(method)browser_mousemove<true>, "mouseleave"},
        {(method)browser_click<false>, "mousedown"},
        {(method)browser_click<true>, "mouseup"},
        {(method)browser_wheel, "mousewheel"},
        {(method)browser_oncursorchange, "oncursorchange"},
    };
    for (const auto &m : kMessages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0L);
    class_register(gensym("nobox"), c);
    // Set last, so the guard above and the class tests see only a registered class.
    s_class = c;
}

VEK_END_C
