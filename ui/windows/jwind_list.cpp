/* The document windows as a group: lookup by toolkit index, the active,
 * front-most and back-most window, the next and previous one in the native
 * stacking order, iteration, close-all, lookup by native handle and the
 * move back onto the main display.
 *
 * Walks that may close or free windows go from the last toolkit index
 * down: removing the window at index i leaves every lower index in place.
 * All of it reads the toolkit's window list: main thread only. */
#include "ui/windows/jwind_private.h"
#include "ui/windows/VekTopLevelWindow.h"
#include "ui/windows/platform.h"

#include <algorithm>

namespace {

/* The document window whose desktop window's peer has this native view. */
t_jwind *window_of_view(void *view)
{
    return jwind_of_toplevel(dynamic_cast<juce::TopLevelWindow *>(nativewindows_windowforview(view)));
}

/* Steps through native windows until one belongs to a document window. */
t_jwind *step(t_jwind *x, void *(*next)(void *))
{
    void *view = jwind_getsyswind(x);
    if (!view)
        return nullptr;
    for (void *v = next(view); v && v != view; v = next(v))
        if (t_jwind *w = window_of_view(v))
            return w;
    return nullptr;
}

/* Calls fn on every document window, from the last index down, until it
 * answers non-zero. */
template <typename F> long walk_down(F fn)
{
    VEK_ASSERT_MAIN_THREAD();
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;) {
        if (i >= juce::TopLevelWindow::getNumTopLevelWindows())
            continue;
        if (t_jwind *x = jwind_of_toplevel(juce::TopLevelWindow::getTopLevelWindow(i)))
            if (long r = fn(x))
                return r;
    }
    return 0;
}

void send_to_owners(symbol *selector, void *arg)
{
    walk_down([&](t_jwind *x) -> long {
        if (x->w_assoc)
            object_method(x->w_assoc, selector, arg);
        return 0;
    });
}

constexpr int defaultOffset = 100;
constexpr int defaultTitleHeight = 75;

int title_height(juce::ComponentPeer *peer)
{
    if (!peer)
        return defaultTitleHeight;
    auto frame = peer->getFrameSizeIfPresent();
    return frame && frame->getTop() > 0 ? frame->getTop() : defaultTitleHeight;
}

/* Takes the window out of the maximised, full-screen and minimised states. */
void restore_states(juce::Component *c, juce::ComponentPeer *peer)
{
    auto *w = dynamic_cast<VekTopLevelWindow *>(c);
    if (w && w->isMaximised())
        w->setMaximised(false);
    if (w && w->isFullScreen())
        w->setReallyFullScreen(false);
    if (peer->isMinimised())
        peer->setMinimised(false);
}

bool lies_inside(juce::Rectangle<int> b, juce::Rectangle<int> area, int title)
{
    return b.getX() >= area.getX() && b.getY() - title >= area.getY() && b.getRight() <= area.getRight() &&
           b.getY() <= area.getBottom();
}

} // namespace

t_jwind *jwind_of_toplevel(juce::TopLevelWindow *w)
{
    VEK_ASSERT_MAIN_THREAD();
    auto *d = dynamic_cast<VekTopLevelWindow *>(w);
    return d ? (t_jwind *)d->getWindowObject() : nullptr;
}

void jwind_putbehind(t_jwind *x, t_jwind *other)
{
    if (x && other && x != other)
        nativewindows_putbehind(jwind_getsyswind(x), jwind_getsyswind(other));
}

bool jwind_isactivenonfloatingwindow(juce::TopLevelWindow *w)
{
    t_jwind *x = jwind_of_toplevel(w);
    object *vek = jwind_vekobject();
    return x && vek && object_attr_getobj(vek, VEK_SYM("activenonfloatingwindow")) == x;
}

bool jwind_isfloating(juce::TopLevelWindow *w)
{
    t_jwind *x = jwind_of_toplevel(w);
    return x && jwind_desktop(x)->isFloating();
}

void jwind_movecomponenttomainscreen(juce::Component *c, int *xoffset, int *yoffset)
{
    const auto *main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (!c || !main)
        return;
    juce::Rectangle<int> area = main->userArea, bounds = c->getScreenBounds();
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;
    juce::ComponentPeer *peer = c->getPeer();
    if (peer)
        restore_states(c, peer);
    int title = title_height(peer);
    bounds = c->getScreenBounds();
    if (lies_inside(bounds, area, title))
        return;
    int dx = xoffset ? *xoffset : defaultOffset, dy = yoffset ? *yoffset : defaultOffset;
    if (dx > area.getWidth() - 100)
        dx = 100;
    if (dy > area.getHeight() - 100)
        dy = 100;
    c->setTopLeftPosition(area.getX() + dx, area.getY() + dy);
    if (xoffset)
        *xoffset = dx + title;
    if (yoffset)
        *yoffset = dy + title;
}

VEK_BEGIN_C

long jwind_getcount(void)
{
    VEK_ASSERT_MAIN_THREAD();
    return juce::TopLevelWindow::getNumTopLevelWindows();
}

t_jwind *jwind_getat(long index)
{
    if (index < 0 || index >= jwind_getcount())
        return nullptr;
    return jwind_of_toplevel(juce::TopLevelWindow::getTopLevelWindow((int)index));
}

t_jwind *jwind_getactive(void) { return jwind_of_toplevel(juce::TopLevelWindow::getActiveTopLevelWindow()); }

t_jwind *jwind_gettopwindow(void) { return window_of_view(cocoa_utils_topwindow()); }

t_jwind *jwind_getbottomwindow(void) { return window_of_view(cocoa_utils_bottomwindow()); }

t_jwind *jwind_getnext(t_jwind *x) { return step(x, cocoa_utils_nextwindow); }

t_jwind *jwind_getprev(t_jwind *x) { return step(x, cocoa_utils_prevwindow); }

void jwind_checkactive(t_jwind *x)
{
    if (x && jwind_vek_activewindow() == (object *)x)
        jwind_vek_setwindow("activewindow", nullptr);
}

long jwind_canfullscreen(void)
{
    return walk_down([](t_jwind *x) -> long { return object_attr_getlong(x, VEK_SYM("zoomed")) != 0; }) ? 0 : 1;
}

long jwind_anymodalwindowsactive(void)
{
    VEK_ASSERT_MAIN_THREAD();
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

void jwind_refreshscrollbarmode(void) { send_to_owners(VEK_SYM("refreshscrollbarmode"), nullptr); }

void jwind_notifyprocessactive(long active)
{
    send_to_owners(VEK_SYM("processactive"), (void *)(t_ptr_int)active);
}

void jwind_moveallwindowstomaindisplay(void)
{
    VEK_ASSERT_MAIN_THREAD();
    int dx = defaultOffset, dy = defaultOffset;
    auto &desktop = juce::Desktop::getInstance();
    std::vector<juce::Component *> all;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        all.push_back(desktop.getComponent(i));
    for (juce::Component *c : all)
        jwind_movecomponenttomainscreen(c, &dx, &dy);
}

/* Queued X events are handed on before each close: the toolkit's close
 * scans them all, and the closes of one walk never return to the loop. */
long jwind_closeall(void *)
{
    long r = walk_down([](t_jwind *x) -> long {
        if (!object_attr_getlong(x, VEK_SYM("hasclose")))
            return 0;
        vek_x11_dispatch_queued();
        return jwind_closeprocedure(x);
    });
    if (!r)
        r = walk_down([](t_jwind *x) -> long {
            vek_x11_dispatch_queued();
            return jwind_closeprocedure(x);
        });
    return r ? -1 : 0;
}

long jwind_iterate(void *, method fn, void *arg)
{
    if (!fn)
        return 0;
    return walk_down([&](t_jwind *x) -> long {
        if (!x->w_assoc)
            return 0;
        return (long)(t_ptr_int)((void *(*)(object *, void *, t_jwind *))fn)(x->w_assoc, arg, x);
    });
}

t_jwind *jwind_withnativehandle(void *, void *handle)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i) {
        t_jwind *x = jwind_of_toplevel(juce::TopLevelWindow::getTopLevelWindow(i));
        if (!x)
            continue;
        void *h = nullptr;
        if (x->w_assoc && zgetfn(x->w_assoc, VEK_SYM("getnativewind")))
            h = object_method(x->w_assoc, VEK_SYM("getnativewind"));
        else
            h = jwind_desktop(x)->getWindowHandle();
        if (h == handle)
            return x;
    }
    return nullptr;
}

VEK_END_C

namespace {

/* The front window of a patcher that can be edited, frame included. */
juce::Rectangle<int> front_patcher_frame()
{
    for (t_jwind *x = jwind_gettopwindow(); x; x = jwind_getnext(x)) {
        void *patcher = nullptr;
        VekTopLevelWindow *w = jwind_desktop(x);
        if (!w || !w->isVisible() || object_obex_lookup(x, VEK_SYM("#P"), &patcher) != VEK_ERR_NONE || !patcher ||
            object_attr_getchar((object *)patcher, VEK_SYM("noedit")))
            continue;
        juce::ComponentPeer *peer = w->getPeer();
        const auto frame = peer ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
        return frame ? frame->addedTo(w->getBounds()) : w->getBounds();
    }
    return {};
}

} // namespace

bool jwind_placebesidefrontpatcher(_rect *r)
{
    VEK_ASSERT_MAIN_THREAD();
    const juce::Rectangle<int> front = r ? front_patcher_frame() : juce::Rectangle<int>();
    const auto *display = front.isEmpty() ? nullptr : juce::Desktop::getInstance().getDisplays().getDisplayForRect(front);
    if (!display)
        return false;
    /* the tool's frame, with room for a title bar and border like the patcher's */
    constexpr int gap = 12, frame = 30;
    const juce::Rectangle<int> area = display->userArea;
    const int width = (int)r->width + gap, height = (int)r->height + frame;
    if (front.getRight() + width <= area.getRight())
        r->x = front.getRight() + gap;
    else if (front.getX() - width >= area.getX())
        r->x = front.getX() - width;
    else
        return false;
    r->y = std::max(area.getY() + frame, std::min(front.getY() + frame, area.getBottom() - height));
    return true;
}
