/* The mouse and the displays for the kernel, over JUCE's desktop. The
 * global poller exists only while it has listeners: the first listener
 * makes it, the last one leaving deletes it and so ends its timer. */
#include "ui/windows/jmouse.h"
#include "ui/windows/jkeyboard.h"
#include "graphics/jgraphics_juce.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <vector>

const char *const JMOUSE_BOXOBJECT_PROPERTY = "vekboxobject";
const char *const JMOUSE_PATCHEROBJECT_PROPERTY = "vekpatcherobject";

namespace {

// Reads back the address that jmouse_setcomponentobject stored as a 64-bit integer. A null
// component, a missing property and a stored null all answer nullptr.
void *component_object(juce::Component *c, const char *property)
{
    const juce::var *v = c ? c->getProperties().getVarPointer(property) : nullptr;
    return v ? (void *)(juce::pointer_sized_int)(juce::int64)*v : nullptr;
}

// Two calling conventions: with an argument the method returns the component, without one it
// writes it through the pointer it is given. c starts null, so a method that writes nothing
// answers null.
juce::Component *asked_component(void *o, const char *selector, void *arg)
{
    juce::Component *c = nullptr;
    if (arg)
        c = (juce::Component *)object_method(o, gensym(selector), arg);
    else
        object_method(o, gensym(selector), &c);
    return c;
}

void apply_cursor(juce::Component *c, const juce::MouseCursor &cursor)
{
    if (!c)
        return;
    c->setMouseCursor(cursor);
    c->updateMouseCursor();
}

/* The components the cursor goes to (see jmouse_setcursor). */
std::vector<juce::Component *> cursor_targets(void *view, void *box)
{
    // With both given, the target is the box's component in that view; with a box alone, its
    // component in every view of its patcher; with a view alone, the view's own component. Entries
    // may be null, which apply_cursor skips.
    std::vector<juce::Component *> out;
    if (box && view)
        out.push_back(asked_component(view, "boxcomponent", box));
    else if (box)
        for (void *v = jpatcher_get_firstview((_jpatcher *)jbox_get_patcher((_jbox *)box)); v;
             v = patcherview_get_nextview(v))
            out.push_back(asked_component(v, "boxcomponent", box));
    else if (view)
        out.push_back(asked_component(view, "getcomponent", nullptr));
    return out;
}

const juce::Displays::Display *display_at(long index)
{
    auto &displays = juce::Desktop::getInstance().getDisplays().displays;
    // The index is checked as a long before it is narrowed, so a huge value cannot wrap into
    // range. The pointer leads into the desktop's own list and is for immediate use.
    return index >= 0 && index < displays.size() ? &displays.getReference((int)index) : nullptr;
}

void rect_from(_rect *r, juce::Rectangle<int> area)
{
    r->x = area.getX();
    r->y = area.getY();
    r->width = area.getWidth();
    r->height = area.getHeight();
}

/* ---- the global mouse poller ---- */

class GlobalMouse : public juce::Timer {
public:
    void add(object *o)
    {
        for (object *l : listeners_)
            if (l == o)
                return;
        listeners_.push_back(o);
        // Polling at once starts the timer and tells the current position to all listeners, not
        // just the new one.
        poll();
    }
    /* True when no listener is left. */
    bool remove(object *o)
    {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (*it == o) {
                listeners_.erase(it);
                break;
            }
        // Also true when o was not listed but the list is empty.
        return listeners_.empty();
    }
    void timerCallback() override
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        juce::Point<float> where = source.getScreenPosition();
        // These flags lack Super and Caps Lock, so a change of those alone does not cause a poll;
        // listeners see it with the next movement, button or other modifier change.
        int mods = juce::ModifierKeys::getCurrentModifiersRealtime().getRawFlags();
        if (where != last_ || mods != lastmods_)
            poll();
    }

private:
    void poll()
    {
        if (listeners_.empty())
            return;
        // The position and flags are recorded before anyone is told, so the next tick, 20 ms
        // later, compares against what was sent.
        last_ = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        startTimer(20);
        juce::ModifierKeys realtime = juce::ModifierKeys::getCurrentModifiersRealtime();
        lastmods_ = realtime.getRawFlags();
        long bits = vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(realtime), 0);
        symbol *sel = realtime.isAnyMouseButtonDown() ? VEK_SYM("mousedrag") : VEK_SYM("mousemove");
        _pt pt = {last_.x, last_.y};
        /* A listener may remove itself while it is told. */
        std::vector<object *> order(listeners_.rbegin(), listeners_.rend());
        // The listener added last is told first, and one without the method is skipped. The loop
        // uses locals alone: when the last listener removes itself here,
        // globalmouse_removelistener deletes this poller, so no member may be touched from here
        // on.
        for (object *o : order)
            if (method m = zgetfn(o, sel))
                ((void (*)(object *, void *, _pt, long))m)(o, nullptr, pt, bits);
    }

    std::vector<object *> listeners_;
    juce::Point<float> last_{-1.0f, -1.0f};
    int lastmods_ = 0;
};

std::unique_ptr<GlobalMouse> s_globalmouse;

} // namespace

juce::MouseCursor jmouse_cursor_for_type(long type)
{
    // As unsigned, a negative type becomes huge and gets the normal cursor like any other
    // out-of-range type. The + 1 below skips JUCE's ParentCursor, which is 0, so type 0 gives
    // NoCursor (1) and type 1 NormalCursor (2).
    unsigned long t = (unsigned long)type;
    if (t > JMOUSE_CURSOR_BOTTOMRIGHTCORNER)
        return juce::MouseCursor(juce::MouseCursor::NormalCursor);
    return juce::MouseCursor((juce::MouseCursor::StandardCursorType)(t + 1));
}

// The component keeps a bare address and does not own the object. Whoever frees the object must
// first store null here, or jmouse_getobject would still answer it.
void jmouse_setcomponentobject(juce::Component *c, const char *property, void *o)
{
    if (c)
        c->getProperties().set(property, (juce::int64)(juce::pointer_sized_int)o);
}

VEK_BEGIN_C

void jmouse_getposition_global(int *x, int *y)
{
    juce::Point<int> p = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

void jmouse_setposition_global(int x, int y)
{
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(juce::Point<float>((float)x, (float)y));
}

void jmouse_setposition_view(void *view, double x, double y)
{
    double sx = 0, sy = 0;
    // If the conversion fails the pointer stays where it is. Rounding keeps 99.6 at 100, where a
    // cast would give 99.
    if (view && patcherview_canvas_to_screen(view, x, y, &sx, &sy) == VEK_ERR_NONE)
        jmouse_setposition_global((int)std::lround(sx), (int)std::lround(sy));
}

void jmouse_setposition_box(void *view, void *box, double x, double y)
{
    _rect r = {};
    // x and y count from the box's top left corner: with the box at (40, 60), an offset of (5, 5)
    // aims at canvas point (45, 65).
    if (view && box && jbox_get_rect_for_view((_jbox *)box, view, &r) == VEK_ERR_NONE)
        jmouse_setposition_view(view, r.x + x, r.y + y);
}

void jmouse_setcursor(void *view, void *box, long type)
{
    juce::MouseCursor cursor = jmouse_cursor_for_type(type);
    for (juce::Component *c : cursor_targets(view, box))
        apply_cursor(c, cursor);
}

void jmouse_setcursor_surface(void *view, void *box, t_jsurface *surface, int hotx, int hoty)
{
    if (!surface)
        return;
    juce::MouseCursor cursor(jgraphics_image_from_surface(surface), hotx, hoty);
    for (juce::Component *c : cursor_targets(view, box))
        apply_cursor(c, cursor);
}

void *jmouse_getobject(void)
{
    /* What lies at the pointer now, not what the last mouse event hit. */
    auto &desktop = juce::Desktop::getInstance();
    juce::Component *under = desktop.findComponentAt(desktop.getMainMouseSource().getScreenPosition().roundToInt());
    // The whole parent chain is searched for a box before any patcher is considered, so an
    // enclosing box wins over a patcher component nearer the pointer.
    for (juce::Component *c = under; c; c = c->getParentComponent())
        if (void *box = component_object(c, JMOUSE_BOXOBJECT_PROPERTY))
            return box;
    for (juce::Component *c = under; c; c = c->getParentComponent())
        if (void *patcher = component_object(c, JMOUSE_PATCHEROBJECT_PROPERTY))
            return patcher;
    return nullptr;
}

long jmonitor_getnumdisplays(void) { return juce::Desktop::getInstance().getDisplays().displays.size(); }

void jmonitor_getdisplayrect(long workarea, long index, _rect *rect)
{
    if (!rect)
        return;
    *rect = {};
    if (const auto *d = display_at(index))
        rect_from(rect, workarea ? d->userArea : d->totalArea);
}

void jmonitor_getdisplayrect_foralldisplays(long workarea, _rect *rect)
{
    if (!rect)
        return;
    // JUCE's union ignores an empty rectangle, so the origin is not pulled in. Displays of 1920 x
    // 1080 at (0, 0) and 1280 x 1024 at (1920, 0) give 3200 x 1080, including a strip that no
    // display covers.
    juce::Rectangle<int> all;
    for (const auto &d : juce::Desktop::getInstance().getDisplays().displays)
        all = all.getUnion(workarea ? d.userArea : d.totalArea);
    rect_from(rect, all);
}

double jmonitor_getdisplayscalefactor(long index)
{
    const auto *d = display_at(index);
    return d ? d->scale : 1.0;
}

double jmonitor_getdisplayscalefactor_forpoint(double x, double y)
{
    const auto *d = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(juce::Point<int>((int)x, (int)y));
    return d ? d->scale : 1.0;
}

_pt jmonitor_scale_pt(_pt pt)
{
    double scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    // Rounding comes before the division, so the result can be fractional: at scale 2, 101.4 gives
    // 50.5.
    return {std::round(pt.x) / scale, std::round(pt.y) / scale};
}

_pt jmonitor_unscale_pt(_pt pt)
{
    double scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    // Here too the input is rounded first: at scale 2, 50.4 gives 100, not 100.8.
    return {std::round(pt.x) * scale, std::round(pt.y) * scale};
}

void globalmouse_addlistener(object *o)
{
    if (!o)
        return;
    if (!s_globalmouse)
        s_globalmouse = std::make_unique<GlobalMouse>();
    s_globalmouse->add(o);
}

void globalmouse_removelistener(object *o)
{
    if (s_globalmouse && s_globalmouse->remove(o))
        s_globalmouse.reset();
}

VEK_END_C
