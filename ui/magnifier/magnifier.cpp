/* The magnifier (see the header). */
#include "ui/magnifier/magnifier.h"
#include "kernel/extensions.h"
#include "graphics/fillsource_juce.h"
#include "patcher/accessors.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/widgets/ClippedToPathComponent.h"
#include "ui/windows/jkeyboard.h"

#include <algorithm>
#include <cmath>

namespace {

// The kernel object behind the lens. It owns the component, which magnifier_free deletes; the two
// views are only attached to, so that their notifications reach magnifier_notify. The view made
// for the lens is freed by the component, in releaseViews.
struct t_magnifier {
    object ob;
    PatcherMagnifierComponent *component;
    object *patcherview;
    object *floatingpatcherview;
};

vekclass *s_class = nullptr;
// The single lens: made by the first magnifier_toggle, kept while hidden, and freed by
// magnifier_shutdown.
t_magnifier *s_instance = nullptr;
// Where the window stood on screen when last hidden; a zero in either one counts as no position
// remembered.
double s_lastx = 0, s_lasty = 0;
// True while synchronizeAttr copies, to stop the copy from being sent back.
bool s_copying = false;


// The colour starts as the fallback, which therefore stays if the lookup writes nothing.
juce::Colour named(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), c);
    return c;
}

// The setter shared by both view attributes; field is a reference to the member being set. The old
// view is detached before the new one is attached, so notifications follow the current value. No
// arguments, or a first one that is not an object, clears the field.
t_vek_err set_view(t_magnifier *x, object *&field, long argc, atom *argv)
{
    object *v = argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ ? (object *)atom_getobj(argv) : nullptr;
    if (v == field)
        return VEK_ERR_NONE;
    if (field)
        object_detach_byptr(x, field);
    field = v;
    if (v)
        object_attach_byptr(x, v);
    return VEK_ERR_NONE;
}

t_vek_err magnifier_attrsetpatcherview(t_magnifier *x, void *, long argc, atom *argv)
{
    return set_view(x, x->patcherview, argc, argv);
}

t_vek_err magnifier_attrsetfloatingpatcherview(t_magnifier *x, void *, long argc, atom *argv)
{
    return set_view(x, x->floatingpatcherview, argc, argv);
}

// Goes through the attribute and not straight to the member, so that set_view runs and attaches or
// detaches. For a null view the count is 0, which set_view takes as "clear".
void set_view_attr(t_magnifier *x, const char *name, object *v)
{
    atom a;
    atom_setobj(&a, v);
    object_attr_setvalueof(x, gensym(name), v ? 1 : 0, &a);
}

void *magnifier_new()
{
    magnifier_initclass();
    auto *x = (t_magnifier *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->patcherview = x->floatingpatcherview = nullptr;
    x->component = new PatcherMagnifierComponent((object *)x);
    return x;
}

// The component's destructor takes the window off the desktop and releases the views, and for that
// it goes back to this object, so the pointer is cleared only afterwards.
void magnifier_free(t_magnifier *x)
{
    delete x->component;
    x->component = nullptr;
}

// Keeps the two views in step. When either is freed, both are let go. An attribute change is
// copied to the other view, the sender giving the direction; synchronizeAttr drops names that
// aren't shared. A change of "visible" on the source view, whichever way it went, releases the
// views instead.
void *magnifier_notify(t_magnifier *x, symbol *, symbol *msg, void *sender, void *data)
{
    PatcherMagnifierComponent *c = x->component;
    if (!c || (sender != x->patcherview && sender != x->floatingpatcherview))
        return nullptr;
    if (msg == VEK_SYM("free")) {
        c->releaseViews();
    } else if (msg == VEK_SYM("attr_modified") && data) {
        symbol *name = (symbol *)object_method(data, VEK_SYM("getname"));
        if (!name)
            return nullptr;
        if (name == VEK_SYM("visible") && sender == x->patcherview)
            c->releaseViews();
        else
            c->synchronizeAttr(name, sender == x->patcherview);
    }
    return nullptr;
}

void vek_magnifier(void *) { magnifier_toggle(); }

} // namespace

/* ---- the settings button ---- */

void SettingsButtonComponent::mouseDown(const juce::MouseEvent &)
{
    if (listener_)
        listener_->settingsButtonClicked();
}

void SettingsButtonComponent::paint(juce::Graphics &g)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    juce::Path p;
    p.addTriangle(0.2f * w, 0.3f * h, 0.8f * w, 0.3f * h, 0.5f * w, 0.7f * h);
    g.setColour(named("toolbar_enabled_off", juce::Colours::grey));
    g.fillPath(p);
}

/* ---- the window ---- */

PatcherMagnifierComponent::PatcherMagnifierComponent(object *magnifier)
    : synchronised_{VEK_SYM("presentation"), VEK_SYM("locked"), VEK_SYM("selectedboxes"), VEK_SYM("selectedlines")},
      magnifier_(magnifier), settings_(std::make_unique<SettingsButtonComponent>(this)),
      holder_(std::make_unique<ClippedToPathComponent>())
{
    addAndMakeVisible(*settings_);
    addAndMakeVisible(*holder_);
    setAlwaysOnTop(true);
    // Comes after the children exist, because the change of size calls resized(), which places
    // both of them.
    setBounds(100, 100, 200, 200);
}

PatcherMagnifierComponent::~PatcherMagnifierComponent()
{
    // toggle() on a shown window hides it, stores its position and releases the views. The call
    // below covers a window that was already hidden, and the holder goes last, once it has no
    // content to point at.
    if (isOnDesktop())
        toggle();
    releaseViews();
    holder_.reset();
}

void PatcherMagnifierComponent::resized()
{
    const float w = (float)getWidth(), h = (float)getHeight();
    holder_->setBounds(getLocalBounds());
    circle_.clear();
    // The lens is inset by 5 on each side: a 200 x 200 window has a circle 190 across.
    circle_.addEllipse(5, 5, w - 10, h - 10);
    holder_->setClippingPath(circle_);
    handle_.clear();
    // Angles run clockwise from the top, so this is the arc from three o'clock to six o'clock.
    // With the line to the corner it closes into the wedge at the lower right by which the window
    // can also be dragged.
    handle_.addCentredArc(w / 2, h / 2, (w - 10) / 2, (h - 10) / 2, 0, juce::MathConstants<float>::halfPi,
                          juce::MathConstants<float>::pi, true);
    handle_.lineTo(w - 5, h - 5);
    handle_.closeSubPath();
    // f is how far the window's corner lies beyond a circle of radius w / 2, and d is that
    // distance along one axis. For 200 x 200, f = 141.4 - 100 = 41.4 and d = 29, so the button is
    // 14 x 14 at (171, 171), just outside the lens.
    const double f = std::sqrt((w / 2) * (w / 2) + (h / 2) * (h / 2)) - w / 2;
    const int d = (int)std::lround(std::sqrt(f * f / 2));
    settings_->setBounds(getWidth() - d, getHeight() - d, d / 2, d / 2);
}

void PatcherMagnifierComponent::paint(juce::Graphics &g)
{
    const juce::Colour c = named("formatpalette_background", juce::Colours::lightgrey);
    g.setColour(c);
    g.strokePath(circle_, juce::PathStrokeType(thickness_));
    g.fillPath(handle_);
    g.strokePath(handle_, juce::PathStrokeType(thickness_));
    // With nothing to magnify, the circle is darkened.
    if (!sourceCanvas_) {
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        g.fillPath(circle_);
    }
}

juce::Point<int> PatcherMagnifierComponent::centre() const { return getScreenBounds().getCentre(); }

// Shows or hides the window, whichever it isn't now. Showing picks a position, then the first
// source; hiding stores the position and frees the magnifying view, so a hidden lens keeps no
// second view of a patcher.
void PatcherMagnifierComponent::toggle()
{
    if (!isOnDesktop()) {
        setVisible(true);
        if (s_lastx != 0 && s_lasty != 0) {
            setTopLeftPosition((int)s_lastx, (int)s_lasty);
        } else if (auto *display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()) {
            const juce::Rectangle<int> area = display->userArea;
            // Centred on the usable area of the main display: 1920 x 1040 at the origin puts a 200
            // x 200 window at (860, 420).
            setTopLeftPosition(area.getX() + area.getWidth() / 2 - getWidth() / 2,
                               area.getY() + area.getHeight() / 2 - getHeight() / 2);
        }
        /* ignores key presses; 0x800000 (hide while the application is inactive) the toolkit has no use for here */
        addToDesktop(juce::ComponentPeer::windowIgnoresKeyPresses | 0x800000);
        // Brings in mouse events from the application's other windows, which mouseMove needs to
        // follow the cursor. It is paired with the removal on hiding.
        juce::Desktop::getInstance().addGlobalMouseListener(this);
        updateWithScreenPosition(mode_ == 3 ? centre() : juce::Desktop::getMousePosition());
        return;
    }
    s_lastx = getScreenX();
    s_lasty = getScreenY();
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    removeFromDesktop();
    setVisible(false);
    releaseViews();
}

// Lets go of both views and leaves the lens empty; calling it twice does no harm. Clearing the
// attributes first detaches the magnifier, so freeing the view further down isn't reported back to
// magnifier_notify.
void PatcherMagnifierComponent::releaseViews()
{
    if (magnifier_ && object_valid(magnifier_)) {
        set_view_attr((t_magnifier *)magnifier_, "patcherview", nullptr);
        set_view_attr((t_magnifier *)magnifier_, "floatingpatcherview", nullptr);
    }
    if (magnifyingView_) {
        // The canvas belongs to the magnifying view, so the holder must drop it before the view is
        // freed.
        holder_->setContentComponent(nullptr);
        object *v = magnifyingView_;
        // Cleared before the free, so that a call arriving during it finds no view to free again.
        magnifyingView_ = nullptr;
        object_free(v);
        sourceView_ = nullptr;
    }
    sourceCanvas_ = nullptr;
    repaint();
}

juce::Component *PatcherMagnifierComponent::findComponentAt(const juce::Point<int> &p)
{
    /* the walk is over the toolkit's own windows, so leaving out this one
     * is enough to see through the lens */
    juce::Component *found = nullptr;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    // The toolkit lists its windows from back to front, so counting down meets the front one
    // first. The walk goes on to the next window when the point is outside this one or no
    // component there takes it.
    for (int i = desktop.getNumComponents(); --i >= 0 && !found;) {
        juce::Component *c = desktop.getComponent(i);
        if (!c || c == this || !c->isVisible() || holder_->isComponentContentComponentOrHolderComponent(c))
            continue;
        const juce::Point<int> local = c->getLocalPoint(nullptr, p);
        if (c->getLocalBounds().contains(local))
            found = c->getComponentAt(local);
    }
    return found;
}

// Finds the canvas under p, switches the lens to it if it is a new one, then centres on p. Where
// nothing suitable lies under p, an early return leaves the lens showing what it last showed.
void PatcherMagnifierComponent::updateWithScreenPosition(juce::Point<int> p)
{
    juce::Component *c = findComponentAt(p);
    if (!c)
        return;
    bool made = false;
    if (c != sourceCanvas_) {
        PatcherComponent *candidate = nullptr;
        for (juce::Component *up = c->getParentComponent(); up; up = up->getParentComponent())
            if (auto *canvas = dynamic_cast<PatcherComponent *>(up))
                candidate = canvas; /* the outermost canvas wins */
        // The component itself counts only if no canvas encloses it, so a patcher nested in
        // another is magnified as part of the outer one.
        if (auto *self = dynamic_cast<PatcherComponent *>(c); self && !candidate)
            candidate = self;
        if (!candidate)
            return;
        if (candidate != sourceCanvas_) {
            object *view = candidate->getView();
            // The lens's own view is refused as a source, or it would magnify itself.
            if (!view || view == magnifyingView_)
                return;
            object *owner = (object *)object_attr_getobj(view, VEK_SYM("owner"));
            // An owner has a say: if it lacks the "allowmagnifier" method, or leaves the answer
            // null, its view isn't magnified. A view without an owner passes this test.
            if (owner) {
                method allow = zgetfn(owner, VEK_SYM("allowmagnifier"));
                void *answer = nullptr;
                if (!allow)
                    return;
                ((void *(*)(object *, void **))allow)(owner, &answer);
                if (!answer)
                    return;
            }
            symbol *toolbar = object_attr_getsym(view, VEK_SYM("toolbarid"));
            if (!toolbar || toolbar == VEK_SYM(""))
                return;
            // Set before the call, as createPatcherview reads the source from here.
            sourceCanvas_ = candidate;
            createPatcherview();
            made = true;
        }
    }
    if (!sourceCanvas_)
        return;
    centerMagnifierOnPosition(p);
    // A new view first takes over the shared attributes from the source; later changes arrive
    // through magnifier_notify.
    if (made)
        for (symbol *name : synchronised_)
            synchronizeAttr(name, true);
}

void PatcherMagnifierComponent::createPatcherview()
{
    // Kept in a local because releaseViews clears sourceCanvas_.
    PatcherComponent *source = sourceCanvas_;
    releaseViews();
    sourceCanvas_ = source;
    if (!source)
        return;
    atom av[2];
    atom_setobj(av, source->getPatcher());
    atom_setsym(av + 1, VEK_SYM(""));
    // A second view on the same patcher, not a copy of its contents, so edits to the patcher
    // concern both.
    magnifyingView_ = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 2, av);
    sourceView_ = source->getView();
    if (magnifyingView_) {
        PatcherComponent *canvas = nullptr;
        object_method(magnifyingView_, VEK_SYM("patchercomponent"), &canvas);
        if (canvas) {
            canvas->getViewport().setClamp(false);
            object_attr_setlong(magnifyingView_, VEK_SYM("enablehscroll"), 0);
            object_attr_setlong(magnifyingView_, VEK_SYM("enablevscroll"), 0);
            holder_->setContentComponent(canvas);
            canvas->getContent().setWantsKeyboardFocus(false);
        }
        patcherview_set_visible(magnifyingView_, 1);
    }
    // Done last: from here on the magnifier is attached to both views and hears their changes.
    set_view_attr((t_magnifier *)magnifier_, "patcherview", sourceView_);
    set_view_attr((t_magnifier *)magnifier_, "floatingpatcherview", magnifyingView_);
}

void PatcherMagnifierComponent::centerMagnifierOnPosition(juce::Point<int> p)
{
    if (!sourceCanvas_ || !sourceView_ || !magnifyingView_)
        return;
    const double w = getWidth(), h = getHeight();
    _rect r = {0, 0, 0, 0};
    patcherview_get_rect(sourceView_, &r);
    atom span[4];
    // Widens the view's span by half a window on every side, so that a point at the patcher's edge
    // can still sit in the middle of the lens. A 200 x 200 lens on an 800 x 600 view gets (-100,
    // -100, 1000, 800).
    atom_setfloat(span, -0.5 * w), atom_setfloat(span + 1, -0.5 * h);
    atom_setfloat(span + 2, r.width + w), atom_setfloat(span + 3, r.height + h);
    object_attr_setvalueof(magnifyingView_, VEK_SYM("minimumviewspan"), 4, span);
    double cx = 0, cy = 0;
    object_method(sourceView_, VEK_SYM("screentocanvas"), (void *)(t_ptr_int)p.x, (void *)(t_ptr_int)p.y, &cx, &cy);
    // Half the window's size in canvas units fills the whole window, which doubles the scale: a
    // 200 x 200 lens shows the 100 x 100 units from (cx - 50, cy - 50).
    const int hw = (int)(w / 2), hh = (int)(h / 2);
    atom visible[4];
    atom_setfloat(visible, cx - 0.5 * hw), atom_setfloat(visible + 1, cy - 0.5 * hh);
    atom_setfloat(visible + 2, hw), atom_setfloat(visible + 3, hh);
    object_attr_setvalueof(magnifyingView_, VEK_SYM("visiblecanvasrect"), 4, visible);
    repaint();
}

// Copies one shared attribute between the views, in either direction; names outside synchronised_
// are ignored.
void PatcherMagnifierComponent::synchronizeAttr(symbol *name, bool fromSource)
{
    if (synchronised_.empty() || std::find(synchronised_.begin(), synchronised_.end(), name) == synchronised_.end())
        return;
    // Setting the attribute makes the target report a change, which comes back here by way of
    // magnifier_notify; s_copying ends that round at once.
    if (!sourceView_ || !magnifyingView_ || s_copying)
        return;
    s_copying = true;
    object *from = fromSource ? sourceView_ : magnifyingView_, *to = fromSource ? magnifyingView_ : sourceView_;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(from, name, &ac, &av) == VEK_ERR_NONE)
        object_attr_setvalueof(to, name, ac, av);
    // The getter allocated the atoms because av was null, so they are freed here, whether or not
    // the copy was made.
    if (av)
        sysmem_freeptr(av);
    s_copying = false;
}

// Mode 1 follows the cursor, mode 2 only with Option (Alt) held down. Mode 3 doesn't follow it:
// there the source changes as the window is dragged.
bool PatcherMagnifierComponent::follows(const juce::MouseEvent &e) const
{
    return mode_ == 1 || (mode_ == 2 && e.mods.isAltDown());
}

void PatcherMagnifierComponent::mouseDown(const juce::MouseEvent &e)
{
    const juce::Point<float> at = e.getEventRelativeTo(this).position;
    // As a global listener this also gets presses made in other components, hence the check on
    // where the event began. Only a press on the circle or the wedge starts a drag of the window.
    if (e.originalComponent == this && (circle_.contains(at) || handle_.contains(at))) {
        ignoreDrag_ = false;
        dragStart_ = getScreenPosition();
        return;
    }
    // A press anywhere else switches off the drag that comes after it.
    ignoreDrag_ = true;
}

void PatcherMagnifierComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (menuShowing_ || ignoreDrag_)
        return;
    if (e.originalComponent == this) {
        // The offset is the whole distance since the press, so it is added to the position at the
        // press and not to the current one.
        setTopLeftPosition(dragStart_ + e.getOffsetFromDragStart());
        if (mode_ == 3)
            updateWithScreenPosition(centre());
    } else if (follows(e)) {
        updateWithScreenPosition(e.getScreenPosition());
    }
}

void PatcherMagnifierComponent::mouseMove(const juce::MouseEvent &e)
{
    if (follows(e))
        updateWithScreenPosition(e.getScreenPosition());
}

void PatcherMagnifierComponent::settingsButtonClicked()
{
    if (menuShowing_)
        return;
    // Blocks a second menu, and dragging, while this one is open.
    menuShowing_ = true;
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    const char *items[] = {"Magnify Under Cursor", "Magnify Under Cursor (Option Down)", "Magnify Under Magnifier"};
    // Item numbers are the mode numbers, so the result can be stored in mode_ as it is; 0 or less
    // means nothing was chosen.
    for (int i = 0; i < 3; i++)
        jpopupmenu_additem(menu, i + 1, str_tr(items[i]), nullptr, mode_ == i + 1, 0, nullptr);
    const juce::Rectangle<int> b = settings_->getScreenBounds();
    const int chosen = jpopupmenu_popup_belowrect(menu, _rect{(double)b.getX(), (double)b.getY(), (double)b.getWidth(),
                                                              (double)b.getHeight()},
                                                  0);
    if (chosen > 0 && chosen != mode_) {
        mode_ = chosen;
        updateWithScreenPosition(mode_ == 3 ? centre() : juce::Desktop::getMousePosition());
    }
    jpopupmenu_destroy(menu);
    menuShowing_ = false;
}

// Null before the first toggle and after shutdown.
PatcherMagnifierComponent *magnifier_component(void) { return s_instance ? s_instance->component : nullptr; }

VEK_BEGIN_C

void magnifier_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("magnifier", (method)magnifier_new, (method)magnifier_free, sizeof(t_magnifier), nullptr, 0L);
    class_addmethod(c, (method)magnifier_notify, "notify", ATOM_CANT, 0L);
    // Both attributes have setters of their own, because storing the pointer alone would not
    // attach the magnifier to the view.
    class_addattr(c, attr_offset_new("patcherview", VEK_SYM("object"), 0, nullptr, (method)magnifier_attrsetpatcherview,
                                     (long)offsetof(t_magnifier, patcherview)));
    class_addattr(c, attr_offset_new("floatingpatcherview", VEK_SYM("object"), 0, nullptr,
                                     (method)magnifier_attrsetfloatingpatcherview,
                                     (long)offsetof(t_magnifier, floatingpatcherview)));
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
    s_lastx = s_lasty = 0;
    // Runs the shutdown when the application quits, so the lens and its view are freed then.
    quittask_install((method)magnifier_shutdown, nullptr);
}

void magnifier_toggle(void)
{
    if (!s_instance) {
        magnifier_initclass();
        // This may fail and give null, which the check below allows for; the next toggle then
        // tries again.
        s_instance = (t_magnifier *)object_new(VEK_SYM("nobox"), VEK_SYM("magnifier"));
    }
    if (s_instance && s_instance->component)
        s_instance->component->toggle();
}

void magnifier_shutdown(void)
{
    if (!s_instance)
        return;
    t_magnifier *x = s_instance;
    // Cleared before the free, so that magnifier_component() doesn't hand out the component while
    // it is being deleted, and a second shutdown returns at once.
    s_instance = nullptr;
    object_free(x);
}

void vekmagnifier_register(void)
{
    class_extend(&vek_vek_extensions, "ui/magnifier: magnifier", [](vekclass *c) { class_addmethod(c, (method)vek_magnifier, "magnifier", 0); });
}

VEK_END_C
