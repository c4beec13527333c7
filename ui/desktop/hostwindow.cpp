/* The device window inside a host program: the window object "tarnwind"
 * of a patcher view the host shows, placed by the host through
 * "nativehandle", "devicerects" (the device area, then its visible part)
 * and "scalefactor". In window mode the device shows in a borderless
 * window kept above the host's (an X11 transient of it) at the visible
 * part, its canvas shifted so the device lines up; in view mode it is a
 * child of the host's native view. No host starts this application here,
 * so only tests make one. Out-of-range rectangles are clamped: no negative
 * size, no overflow. */
#include "ui/desktop/hostwindow.h"
#include "kernel/noboxclass.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "ui/shellui/nativewindows.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

vekclass *s_class;
// Holds the windows from the end of tarnwind_new until the start of tarnwind_free; iterate walks
// it.
std::vector<object *> s_windows;

// NaN becomes 0. Clamping comes before the cast, since converting an out-of-range double to int is
// undefined, and the fraction is cut toward zero.
int to_int(double v) { return v == v ? (int)std::clamp(v, -1.0e9, 1.0e9) : 0; }
int to_size(double v) { return std::max(0, to_int(v)); }

/* The smallest integer rectangle holding (x, y, w, h). */
juce::Rectangle<int> enclosing(double x, double y, double w, double h)
{
    // The size is measured from the floored corner, not taken from w and h, so a fractional
    // position can widen the result: x = 0.5 with w = 10 gives left 0 and width ceil(10.5) - 0 =
    // 11. Negative sizes count as 0.
    const int l = to_int(std::floor(x)), t = to_int(std::floor(y));
    return {l, t, to_size(std::ceil(x + std::max(0.0, w)) - l), to_size(std::ceil(y + std::max(0.0, h)) - t)};
}

/* The screen origin of a native window, (0, 0) without one. */
juce::Point<int> origin_of(void *nativeWindow)
{
    if (!nativeWindow)
        return {};
    // Opened on first use and kept for the life of the process. A failed open is kept too, so
    // every later call then answers (0, 0).
    static Display *d = XOpenDisplay(nullptr);
    if (!d)
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // Maps the window's own (0, 0) to root coordinates, which also accounts for the windows it is
    // nested in.
    XTranslateCoordinates(d, (Window)(uintptr_t)nativeWindow, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y};
}

} // namespace

// The component is owned here and deleted in tarnwind_free. assoc is the patcher view and turns
// null when that view is freed. devicerects holds x, y, width, height of the device area, then the
// same four for the visible part, whose x and y count from the device area's corner. viewmode
// picks the component class at creation and is not changed later.
struct t_tarnwind {
    object ob;
    void *obex;
    TarnDeviceComponent *component;
    object *assoc;
    t_atom_long devicerects[8];
    double scalefactor;
    void *nativehandle;
    char viewmode;
};

/* ---- the components ---- */

TarnDeviceComponent::TarnDeviceComponent(t_tarnwind *w) : window(w)
{
    setBroughtToFrontOnMouseClick(true);
    setOpaque(true);
}

// Read afresh on each call, because tw_notify can clear assoc while the component lives on.
object *TarnDeviceComponent::owner() const { return window ? window->assoc : nullptr; }

juce::Component *TarnDeviceComponent::ownerContent() const
{
    // The view writes its component through the pointer; c stays null when there is no owner, so
    // callers must check the answer.
    juce::Component *c = nullptr;
    if (object *o = owner())
        object_method(o, VEK_SYM("getcomponent"), &c);
    return c;
}

void TarnDeviceComponent::paint(juce::Graphics &g)
{
    double c[4] = {1, 1, 1, 1};
    object *o = owner();
    // The colour is used only if all four values were read, otherwise the fill is white. Alpha is
    // forced to 1 because the component declared itself opaque and must cover its whole area.
    const bool read = o && object_attr_getdouble_array(o, VEK_SYM("bgcolor"), 4, c) == 4;
    g.fillAll(read ? juce::Colour::fromFloatRGBA((float)c[0], (float)c[1], (float)c[2], 1.0f) : juce::Colours::white);
}

void TarnDeviceComponent::focusOfChildComponentChanged(FocusChangeType)
{
    // Passing true includes child components, so moving focus between two children still sends -1;
    // 0 goes out only when focus has left the whole tree.
    if (object *o = owner())
        object_method(o, VEK_SYM("activate"), (void *)(t_ptr_int)(hasKeyboardFocus(true) ? -1 : 0));
}

bool TarnDeviceComponent::readDeviceRects(double d[8]) const
{
    object *o = owner();
    if (!o || !window)
        return false;
    // More than a read: the view's zoom is set first, and this is how a new scale factor reaches
    // it. On false, d is left unfilled and the callers must not use it.
    patcherview_set_zoomfactor(o, window->scalefactor);
    for (int i = 0; i < 8; ++i)
        d[i] = (double)window->devicerects[i];
    return true;
}

/* Holds the device window component in a borderless window above the host's window. */
class TarnDeviceCompHolder : public juce::Component, private juce::ComponentListener {
public:
    TarnDeviceCompHolder(juce::Component *held, void *parentWindow) : held_(held), parent_(parentWindow)
    {
        // The host's placement is saved before the component moves to the holder's origin, and the
        // listener is added only after that move, so the move is not mistaken for a new placement.
        // place runs once before the window exists, to open it at the right spot, and again after
        // the stay-above call.
        remembered_ = held->getBounds();
        setSize(remembered_.getWidth(), remembered_.getHeight());
        addAndMakeVisible(held);
        held->setTopLeftPosition(0, 0);
        held->addComponentListener(this);
        place();
        addToDesktop(0);
        setVisible(true);
        if (getPeer())
            nativewindows_stayabove(getPeer()->getNativeHandle(), parent_);
        place();
    }
    ~TarnDeviceCompHolder() override
    {
        // The listener goes first, so that restoring the bounds does not run the handler below.
        // The component gets its host-relative rectangle back, ready for the next holder to
        // remember. The safe pointer covers a component that was deleted earlier.
        if (held_) {
            held_->removeComponentListener(this);
            removeChildComponent(held_.getComponent());
            held_->setBounds(remembered_);
        }
        if (getPeer())
            nativewindows_stayabove(getPeer()->getNativeHandle(), nullptr);
    }
    /* The remembered rectangle measured from the host window's top-left. */
    void place()
    {
        repositioning_ = true;
        // With the host window at (300, 200) on screen and a remembered corner of (10, 20), the
        // holder goes to (310, 220).
        setBounds(remembered_ + origin_of(parent_));
        repositioning_ = false;
    }

private:
    /* The host placed the component: remember where, keep it at the holder's origin, move the holder. */
    void componentMovedOrResized(juce::Component &c, bool, bool) override
    {
        // Moving the component back to (0, 0) calls this handler again. Without the flag that
        // inner call would overwrite the remembered corner with (0, 0), and the holder would jump
        // to the host window's origin.
        if (repositioning_)
            return;
        repositioning_ = true;
        remembered_ = c.getBounds();
        c.setTopLeftPosition(0, 0);
        repositioning_ = false;
        place();
    }
    juce::Component::SafePointer<juce::Component> held_;
    void *parent_;
    // Relative to the host window, whereas the held component's own corner is (0, 0) while it is
    // in the holder.
    juce::Rectangle<int> remembered_;
    bool repositioning_ = false;
};

TarnDeviceWindowComponent::TarnDeviceWindowComponent(t_tarnwind *w) : TarnDeviceComponent(w) {}

TarnDeviceWindowComponent::~TarnDeviceWindowComponent() { makeInvisible(); }

juce::Component *TarnDeviceWindowComponent::getHolder() const { return holder.get(); }

void TarnDeviceWindowComponent::makeVisible(void *nativeParent)
{
    if (!owner())
        return;
    // A window already shown is taken down first, which gives up the old holder and content before
    // they are set up again.
    if (ownerContent() && isVisible())
        makeInvisible();
    if (juce::Component *content = ownerContent()) {
        content->setBounds(getLocalBounds());
        addAndMakeVisible(content);
        updateDeviceRects();
        content->setVisible(true);
    }
    setVisible(true);
    // Made last, because the holder copies the bounds that updateDeviceRects has just set. From
    // here on the component is a child of the holder, and its bounds changes move the holder.
    holder = std::make_unique<TarnDeviceCompHolder>(this, nativeParent);
    if (object *o = owner(); o && zgetfn(o, VEK_SYM("seteventcontextparam")))
        object_method(o, VEK_SYM("seteventcontextparam"), window);
}

void TarnDeviceWindowComponent::makeInvisible()
{
    setVisible(false);
    // Destroying the holder takes this component out of it and restores the host-relative bounds.
    holder.reset();
    if (isOnDesktop())
        removeFromDesktop();
    // The content belongs to the owner and is only removed, not deleted. The parent check leaves
    // it alone if it has since been put in another component.
    if (juce::Component *content = ownerContent(); content && content->getParentComponent() == this)
        removeChildComponent(content);
}

void TarnDeviceWindowComponent::updateDeviceRects()
{
    double d[8];
    if (!readDeviceRects(d))
        return;
    // With the device area at (100, 50), 400 by 300, and the visible part at (20, 10), 200 by 150,
    // this component goes to (120, 60) at 200 by 150. The content goes to (-20, -10) at its full
    // 400 by 300, so its point (20, 10) lands in the top-left corner.
    setBounds(enclosing(d[0] + d[4], d[1] + d[5], d[6], d[7]));   // in a holder, the holder moves
    if (juce::Component *content = ownerContent())
        content->setBounds(enclosing(-d[4], -d[5], d[2], d[3]));
}

// Uses just the first four numbers as a plain rectangle; neither the visible part nor the content
// is touched.
void TarnDeviceWindowComponent::setDeviceRects(const int r[8]) { setBounds(r[0], r[1], std::max(0, r[2]), std::max(0, r[3])); }

void TarnDeviceWindowComponent::UnselectDevice()
{
    // Acts only while the focus is inside the device and a native handle is set. Raising the
    // host's window with true also moves the keyboard focus there.
    if (hasKeyboardFocus(true) && window && window->nativehandle)
        if (juce::Component *host = nativewindows_windowforview(window->nativehandle))
            host->toFront(true);
}

TarnDeviceViewComponent::TarnDeviceViewComponent(t_tarnwind *w) : TarnDeviceComponent(w) {}

void TarnDeviceViewComponent::makeVisible(void *nativeParent)
{
    // A null parent means there is nothing to embed in: the component leaves the desktop and the
    // content stays its child.
    if (!nativeParent) {
        if (isOnDesktop())
            removeFromDesktop();
        return;
    }
    // Leaving the desktop first gives the component a fresh native window under the new parent.
    if (isOnDesktop())
        removeFromDesktop();
    if (!owner())
        return;
    addToDesktop(0, nativeParent);
    setVisible(true);
    // The content is added only once, because makeInvisible in this mode leaves it in place. If
    // the owner has no content yet, the method ends here, before the rectangles and the event
    // context are set.
    if (!getNumChildComponents()) {
        juce::Component *content = ownerContent();
        if (!content)
            return;
        content->setBounds(getLocalBounds());
        addAndMakeVisible(content);
    }
    updateDeviceRects();
    if (object *o = owner(); o && zgetfn(o, VEK_SYM("seteventcontextparam")))
        object_method(o, VEK_SYM("seteventcontextparam"), window);
}

void TarnDeviceViewComponent::makeInvisible()
{
    if (isOnDesktop())
        removeFromDesktop();
}

void TarnDeviceViewComponent::updateDeviceRects()
{
    double d[8];
    if (!readDeviceRects(d))
        return;
    // Only the device area's width and height count in this mode. The position is kept, and the
    // visible part is ignored, since the component is a child of the host's native view.
    setSize(to_size(d[2]), to_size(d[3]));
    if (juce::Component *content = ownerContent())
        content->setBounds(0, 0, to_size(d[2]), to_size(d[3]));
}

void TarnDeviceViewComponent::setDeviceRects(const int r[8]) { setBounds(0, 0, std::max(0, r[2]), std::max(0, r[3])); }

/* ---- the window object ---- */

namespace {

void *tarnwind_new(symbol *, long argc, atom *argv)
{
    // The first argument must be a non-null object, the patcher view; a nonzero second argument
    // chooses view mode.
    if (argc < 1 || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = (t_tarnwind *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // Registered under a unique name, and the pointer that object_register returns is the one used
    // from here on.
    x = (t_tarnwind *)object_register(VEK_SYM("nobox"), symbol_unique(), x);
    x->assoc = (object *)atom_getobj(argv);
    std::fill(std::begin(x->devicerects), std::end(x->devicerects), 0);
    x->scalefactor = 1.0;
    x->nativehandle = nullptr;
    x->viewmode = argc >= 2 && atom_getlong(argv + 1) != 0;
    object_attach_byptr_register(x, x->assoc, VEK_SYM("nobox"));
    if (x->viewmode) {
        x->component = new TarnDeviceViewComponent(x);
        x->component->setVisible(true);
    } else {
        x->component = new TarnDeviceWindowComponent(x);
        // Zeroed beforehand, so a rectangle that is not filled in gives a size of 0 by 0. A corner
        // of exactly (0, 0) is treated as no position, and then only the size is set.
        _rect r = {0, 0, 0, 0};
        object_attr_get_rect(x->assoc, VEK_SYM("windowrect"), &r);
        if (r.x != 0 || r.y != 0)
            x->component->setBounds(to_int(std::round(r.x)), to_int(std::round(r.y)), to_size(std::round(r.width)),
                                    to_size(std::round(r.height)));
        else
            x->component->setSize(to_size(std::round(r.width)), to_size(std::round(r.height)));
    }
    s_windows.push_back((object *)x);
    return x;
}

void tarnwind_free(t_tarnwind *x)
{
    // Leaves the list first, so iterate no longer finds a window that is being taken apart.
    s_windows.erase(std::remove(s_windows.begin(), s_windows.end(), (object *)x), s_windows.end());
    if (x->assoc)
        object_detach_byptr(x, x->assoc);
    // Deleted while assoc is still set, because the window component's destructor asks the owner
    // for its content in order to remove it.
    delete x->component;
    x->component = nullptr;
    x->assoc = nullptr;
}

void tw_notify(t_tarnwind *x, symbol *, symbol *msg, void *sender, void *)
{
    // The component survives its view. From now on owner() answers null, and the methods that need
    // the view do nothing.
    if (sender == x->assoc && msg == VEK_SYM("free")) {
        object_detach_byptr(x, x->assoc);
        x->assoc = nullptr;
    }
}

void scrollto(t_tarnwind *x, double sx, double sy)
{
    if (x->assoc)
        object_method(x->assoc, VEK_SYM("scrollto"), &sx, &sy);
}

long iterate(t_tarnwind *, long (*fn)(object *, void *, object *), void *arg)
{
    const std::vector<object *> windows = s_windows;
    for (object *w : windows)
        if (object *owner = ((t_tarnwind *)w)->assoc)
            if (long r = fn(owner, arg, w))
                return r;
    return 0;
}

long tw_close(t_tarnwind *x)
{
    if (x->assoc)
        object_method(x->assoc, VEK_SYM("close"));
    return 0;
}

void vis(t_tarnwind *x)
{
    if (x->component)
        x->component->makeVisible(x->nativehandle);
}

void invis(t_tarnwind *x)
{
    if (x->component)
        x->component->makeInvisible();
}

long getrect(t_tarnwind *x, _rect *r)
{
    if (!x->component || !r)
        return 0;
    // Inside a holder the corner reads (0, 0), because the holder keeps the component at its own
    // origin. The answer is -1 when the rectangle was filled in and 0 otherwise.
    const juce::Rectangle<int> b = x->component->getBounds();
    *r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    return -1;
}

long setrect(t_tarnwind *x, _rect *r)
{
    if (!x->component || !r)
        return 0;
    // In window mode the holder catches this change and takes it as the new place relative to the
    // host window.
    x->component->setBounds(to_int(std::round(r->x)), to_int(std::round(r->y)), to_size(std::round(r->width)),
                            to_size(std::round(r->height)));
    return -1;
}

object *getassoc(t_tarnwind *x) { return x->assoc; }

void *getsyswind(t_tarnwind *x)
{
    // getPeer searches up through the parents, so in window mode this is the holder's window. Null
    // until the component is on the desktop.
    juce::ComponentPeer *peer = x->component ? x->component->getPeer() : nullptr;
    return peer ? peer->getNativeHandle() : nullptr;
}

void tw_repaint(t_tarnwind *x)
{
    if (x->component)
        x->component->repaint();
}

void screentocanvas(t_tarnwind *x, long sx, long sy, double *cx, double *cy)
{
    // A null source means screen coordinates. Without a component the point passes through
    // unchanged, as it does in canvastoscreen.
    const juce::Point<int> p = x->component ? x->component->getLocalPoint(nullptr, juce::Point<int>((int)sx, (int)sy))
                                            : juce::Point<int>((int)sx, (int)sy);
    if (cx)
        *cx = p.x;
    if (cy)
        *cy = p.y;
}

void canvastoscreen(t_tarnwind *x, double cx, double cy, long *sx, long *sy)
{
    const juce::Point<int> local(to_int(std::round(cx)), to_int(std::round(cy)));
    const juce::Point<int> p = x->component ? x->component->localPointToGlobal(local) : local;
    if (sx)
        *sx = p.x;
    if (sy)
        *sy = p.y;
}

object *getwind(t_tarnwind *x) { return (object *)x; }

void getcomponentpeer(t_tarnwind *x, juce::ComponentPeer **out)
{
    if (out)
        *out = x->component ? x->component->getPeer() : nullptr;
}

void unselectdevice(t_tarnwind *x)
{
    if (x->component)
        x->component->UnselectDevice();
}

t_vek_err assoc_get(t_tarnwind *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, x->assoc); }

t_vek_err nativehandle_get(t_tarnwind *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, x->nativehandle); }
t_vek_err nativehandle_set(t_tarnwind *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    // Only stored: a window already showing keeps its present parent until the next "vis".
    x->nativehandle = atom_getobj(av);
    return VEK_ERR_NONE;
}

t_vek_err devicerects_get(t_tarnwind *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(8, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    for (int i = 0; i < 8; ++i)
        atom_setlong(*av + i, x->devicerects[i]);
    *ac = 8;
    return VEK_ERR_NONE;
}
t_vek_err devicerects_set(t_tarnwind *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    // A shorter list replaces just its leading values, and values past the eighth are ignored. The
    // limit of 100000000 keeps the sum of two entries at 200000000 or less, well within an int.
    for (long i = 0; i < std::min(ac, 8L); ++i)   // a screen's worth at most: sums never overflow
        x->devicerects[i] = std::clamp<t_atom_long>(atom_getlong(av + i), -100000000, 100000000);
    // Only a list of exactly eight moves anything at once. A list of four is stored and takes
    // effect at the next update, for example when the scale factor is set.
    if (ac == 8 && x->component)
        x->component->updateDeviceRects();
    return VEK_ERR_NONE;
}

t_vek_err scalefactor_get(t_tarnwind *x, void *, long *ac, atom **av) { return atom_answer_float(ac, av, x->scalefactor); }
t_vek_err scalefactor_set(t_tarnwind *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    const double v = atom_getfloat(av);
    // NaN, zero and negative factors become 1, and larger ones stop at 100: -2 gives 1 and 250
    // gives 100. The update below then passes the zoom to the view through readDeviceRects.
    x->scalefactor = v == v && v > 0 ? std::min(v, 100.0) : 1.0;
    if (x->component)
        x->component->updateDeviceRects();
    return VEK_ERR_NONE;
}

const kernel_cant_method s_methods[] = {
    {(method)scrollto, "scrollto"},       {(method)iterate, "iterate"},
    {(method)tw_notify, "notify"},        {(method)vis, "vis"},
    {(method)invis, "invis"},             {(method)getrect, "getrect"},
    {(method)setrect, "setrect"},         {(method)getassoc, "getassoc"},
    {(method)getsyswind, "getsyswind"},   {(method)tw_repaint, "repaint"},
    {(method)screentocanvas, "screentocanvas"}, {(method)canvastoscreen, "canvastoscreen"},
    {(method)getwind, "getwind"},         {(method)getcomponentpeer, "getcomponentpeer"},
    {(method)unselectdevice, "unselectdevice"},
};

} // namespace

TarnDeviceComponent *tarnwind_getcomponent(object *x)
{
    // Checks the class name before casting, so a null or foreign object answers null.
    return x && object_classname(x) == VEK_SYM("tarnwind") ? ((t_tarnwind *)x)->component : nullptr;
}

VEK_BEGIN_C

void tarnwind_initclass(void)
{
    // Later calls return at once; s_class is set last, after the class is complete and registered.
    if (s_class)
        return;
    vekclass *c = class_new("tarnwind", (method)tarnwind_new, (method)tarnwind_free, sizeof(t_tarnwind), nullptr,
                            ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_tarnwind, obex));
    for (const kernel_cant_method &m : s_methods)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    class_addmethod(c, (method)tw_close, "close", 0);
    // Has no setter and is marked opaque for setting: the view is fixed when the window is made.
    class_addattr(c, attr_offset_new("assoc", gensym("object"), ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER,
                                     (method)assoc_get, nullptr, 0));
    class_addattr(c, attr_offset_new("nativehandle", gensym("object"), 0, (method)nativehandle_get,
                                     (method)nativehandle_set, 0));
    class_addattr(c, attr_offset_array_new("devicerects", gensym("long"), 8, 0, (method)devicerects_get,
                                           (method)devicerects_set, -1, 0));
    class_addattr(c, attr_offset_new("scalefactor", gensym("float64"), 0, (method)scalefactor_get,
                                     (method)scalefactor_set, 0));
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
}

VEK_END_C
