/* The native view box "jglbox": for each patcher view that shows its
 * owner's box, an X11 child window (the toolkit's XEmbedComponent, whose
 * host window an owner hands to code that draws natively) at the box's
 * place, hidden until asked, placed as asked, passing the mouse on to the
 * box and telling the owner when the view's canvas moves or shows. A
 * foreign window that goes away leaves the box empty. */
#include "ui/desktop/glbox.h"
#include "kernel/noboxclass.h"

namespace {

// Stays null until jglbox_initclass has registered the class. jglbox_new allocates from it, so
// registration has to come first.
vekclass *s_class;

// The component pointer is borrowed: newpatcherview makes the component and hands it to the view,
// so the code here drops the pointer and does not delete it. The owner pointer turns null once the
// owner announces its end.
struct t_jglbox {
    object ob;
    void *obex;
    object *owner;
    GLBoxComponent *component;
};

} // namespace

// The movement watcher follows the patcher component, not this one, so the callbacks below report
// changes of the view's canvas. The two false flags decline keyboard focus and keep the foreign
// window from resizing this component.
GLBoxComponent::GLBoxComponent(object *jglboxIn, object *viewIn, juce::Component *patcher, juce::Component *box)
    : juce::XEmbedComponent(false, false), juce::ComponentMovementWatcher(patcher), jglbox(jglboxIn), view(viewIn),
      boxComponent(box)
{
    setOpaque(true);
    setSize(100, 100);   // an X window has a size: never 0
    setVisible(false);
}

unsigned long GLBoxComponent::nativeView() { return getHostWindowID(); }

void GLBoxComponent::forward(void (juce::Component::*fn)(const juce::MouseEvent &), const juce::MouseEvent &e)
{
    // An event that already belongs to the box is not sent back to it. The safe pointer turns null
    // when the box component is deleted, and then events are dropped. Positions are converted to
    // the box's own coordinates first.
    if (boxComponent && e.eventComponent != boxComponent.getComponent())
        (boxComponent.getComponent()->*fn)(e.getEventRelativeTo(boxComponent.getComponent()));
}

void GLBoxComponent::mouseMove(const juce::MouseEvent &e) { forward(&juce::Component::mouseMove, e); }
void GLBoxComponent::mouseEnter(const juce::MouseEvent &e) { forward(&juce::Component::mouseEnter, e); }
void GLBoxComponent::mouseExit(const juce::MouseEvent &e) { forward(&juce::Component::mouseExit, e); }
void GLBoxComponent::mouseDown(const juce::MouseEvent &e) { forward(&juce::Component::mouseDown, e); }
void GLBoxComponent::mouseDrag(const juce::MouseEvent &e) { forward(&juce::Component::mouseDrag, e); }
void GLBoxComponent::mouseUp(const juce::MouseEvent &e) { forward(&juce::Component::mouseUp, e); }
void GLBoxComponent::mouseDoubleClick(const juce::MouseEvent &e) { forward(&juce::Component::mouseDoubleClick, e); }

object *GLBoxComponent::owner() const
{
    auto *x = (t_jglbox *)jglbox;
    // Null after forgetBox, after the owner's "free" notice, or when the kernel no longer knows
    // the owner. Both watcher callbacks go through here, so late ones do nothing.
    return x && x->owner && object_valid(x->owner) ? x->owner : nullptr;
}

void GLBoxComponent::componentMovedOrResized(bool, bool)
{
    object *o = owner();
    if (method m = o ? zgetfn(o, VEK_SYM("boxscreenrectchanged")) : nullptr)
        ((void (*)(object *, object *))m)(o, view);
}

void GLBoxComponent::componentVisibilityChanged()
{
    object *o = owner();
    juce::Component *watched = getComponent();
    // isShowing also takes hidden parents into account, so hiding an ancestor reports
    // "patcherview_invis". A watched component that is gone counts as not showing.
    symbol *msg = watched && watched->isShowing() ? VEK_SYM("patcherview_vis") : VEK_SYM("patcherview_invis");
    if (o && zgetfn(o, msg))
        object_method(o, msg, view);
}

namespace {

void *jglbox_new(object *owner)
{
    if (!owner)
        return nullptr;
    auto *x = (t_jglbox *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->component = nullptr;
    object_attach_byptr_register(x, owner, VEK_SYM("nobox"));
    return x;
}

void jglbox_free(t_jglbox *x)
{
    // forgetBox must run before the struct goes, because the component's later callbacks would
    // otherwise read it through their jglbox pointer.
    if (x->component)   // it belongs to its view, which may outlive this object
        x->component->forgetBox();
    x->component = nullptr;
    if (x->owner)
        object_detach_byptr(x, x->owner);
    x->owner = nullptr;
}

void notify(t_jglbox *x, symbol *, symbol *msg, void *sender, void *)
{
    // Clearing the owner here also keeps jglbox_free from detaching a second time.
    if (sender == x->owner && msg == VEK_SYM("free")) {
        object_detach_byptr(x, x->owner);
        x->owner = nullptr;
    }
}

void newpatcherview(t_jglbox *x, object *view)
{
    if (!view)
        return;
    juce::Component *patcher = nullptr, *box = nullptr;
    object_method(view, VEK_SYM("getcomponent"), &patcher);
    object_method(view, VEK_SYM("boxcomponent"), x->owner, &box);
    // Only one component is tracked. A leftover one stays in its view but is cut off from this
    // object before the pointer is replaced.
    if (x->component) {
        error("ERROR GLBoxComponent should be NULL");
        x->component->forgetBox();
    }
    x->component = new GLBoxComponent((object *)x, view, patcher, box);
    object_method(view, VEK_SYM("setcontainedcomponentnotransform"), x->owner, x->component);
    x->component->setVisible(false);
}

/* The component belongs to the view that contains it. */
void freepatcherview(t_jglbox *x, object *)
{
    if (x->component)
        x->component->forgetBox();
    x->component = nullptr;
}

void patcherview_notify_locked(t_jglbox *, object *) {}

void nativewindow(t_jglbox *x, unsigned long *out)
{
    // Without a component *out is left as it was, so the caller should preset it.
    if (x->component && out)
        *out = x->component->nativeView();
}

void setvisible(t_jglbox *x, long visible)
{
    if (x->component)
        x->component->setVisible(visible != 0);
}

void setrect(t_jglbox *x, _rect *r)
{
    if (!x->component || !r)
        return;
    // NaN becomes 0, and clamping precedes the cast because converting an out-of-range double to
    // int is undefined. Fractions are cut toward zero: x = -3.7 gives -3, and a width of 0.4 gives
    // 0, which the max below raises to 1.
    auto v = [](double d) { return d == d ? (int)std::clamp(d, -1.0e9, 1.0e9) : 0; };
    x->component->setBounds(v(r->x), v(r->y), std::max(1, v(r->width)), std::max(1, v(r->height)));
}

const kernel_cant_method s_methods[] = {
    {(method)notify, "notify"},
    {(method)newpatcherview, "newpatcherview"},
    {(method)freepatcherview, "freepatcherview"},
    {(method)patcherview_notify_locked, "patcherview_notify_locked"},
    {(method)nativewindow, "nativewindow"},
    {(method)setvisible, "setvisible"},
    {(method)setrect, "setrect"},
};

} // namespace

GLBoxComponent *jglbox_getcomponent(object *x)
{
    // The class name is checked before the cast, so null or an object of another class answers
    // null.
    return x && object_classname(x) == VEK_SYM("jglbox") ? ((t_jglbox *)x)->component : nullptr;
}

VEK_BEGIN_C

void jglbox_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = kernel_class_make("jglbox", (method)jglbox_new, (method)jglbox_free, sizeof(t_jglbox), s_methods);
    class_obexoffset_set(c, offsetof(t_jglbox, obex));
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
}

VEK_END_C
