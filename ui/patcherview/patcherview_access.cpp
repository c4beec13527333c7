/* What other code asks of a view's components: the canvas and its content,
 * the component of a box and the one a box embeds, the box's drawing
 * layers and progress bar, the selection, tinges over boxes, the target
 * marker and the disable screen, mouse listeners, focus, and the drawing
 * context of the paint in progress. Each message answers null, 0 or -1
 * when the part it needs is missing. */
#include "ui/patcherview/patcherview_internal.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/jpatcher.h"

#include <vector>

namespace {

// Turns an untyped pointer into a view, or into null when it is no valid object or its class name
// is not "patcherview". The exported functions below go through this check because they take a
// void pointer; the message methods take a typed view and skip it.
t_patcherview *as_view(void *v)
{
    return object_valid(v) && object_classname(v) == VEK_SYM("patcherview") ? (t_patcherview *)v : nullptr;
}

// Maps a patcher box to its component on this view's canvas. A null view, a view without a canvas
// and a null box all end in null, so callers test only the result.
BoxComponent *box_component(t_patcherview *x, object *box)
{
    return x && x->v_component && box ? x->v_component->getBoxComponent(box) : nullptr;
}

// Hands a component back in two ways, as the return value and through out, which may be null. A
// null component is written to out as well, so the caller's variable never keeps an older pointer.
void *answer(juce::Component **out, juce::Component *c)
{
    if (out)
        *out = c;
    return c;
}

void *patchercomponent(t_patcherview *x, juce::Component **out) { return answer(out, x->v_component); }

void *patchercontentcomponent(t_patcherview *x, juce::Component **out)
{
    return answer(out, x->v_component ? &x->v_component->getContent() : nullptr);
}

void *getholder(t_patcherview *x, object **out)
{
    if (out)
        *out = x->v_window;
    return x->v_window;
}

// The frame wins over the canvas when the view has one; a view without either answers null.
void *getcomponent(t_patcherview *x, juce::Component **out)
{
    return answer(out, x->v_frame ? x->v_frame : x->v_component);
}

void *getframecomponent(t_patcherview *x, juce::Component **out) { return answer(out, x->v_frame); }

void setchildcomponent(t_patcherview *x, juce::Component *c)
{
    if (x->v_component && c)
        x->v_component->addAndMakeVisible(c);
}

void *boxcomponent(t_patcherview *x, object *box, juce::Component **out) { return answer(out, box_component(x, box)); }

// A box that embeds a component is judged by that component, other boxes by their own. JUCE's
// isShowing also looks at the parents, so a visible box inside a hidden window answers 0.
long isboxshowing(t_patcherview *x, object *box)
{
    BoxComponent *c = box_component(x, box);
    if (!c)
        return 0;
    juce::Component *shown = c->getContainedComponent();
    return (shown ? shown : c)->isShowing();
}

void setcontainedcomponent(t_patcherview *x, object *box, juce::Component *c)
{
    if (BoxComponent *b = box_component(x, box))
        b->setContainedComponent(c, true);
}

// Differs from setcontainedcomponent only in the false it passes, so a change to one of the two
// most likely belongs in the other too.
void setcontainedcomponentnotransform(t_patcherview *x, object *box, juce::Component *c)
{
    if (BoxComponent *b = box_component(x, box))
        b->setContainedComponent(c, false);
}

void *getcontainedcomponent(t_patcherview *x, object *box, juce::Component **out)
{
    BoxComponent *b = box_component(x, box);
    return answer(out, b ? b->getContainedComponent() : nullptr);
}

void forgetcontainedcomponent(t_patcherview *x, object *box)
{
    if (BoxComponent *b = box_component(x, box))
        b->forgetContainedComponent();
}

void startprogress(t_patcherview *x, object *box, double *value)
{
    if (BoxComponent *b = box_component(x, box))
        b->startProgress(value);
}

void stopprogress(t_patcherview *x, object *box)
{
    if (BoxComponent *b = box_component(x, box))
        b->stopProgress();
}

// The -1 stands for a box without a component on this canvas; otherwise the number is whatever the
// component's own layer call reports.
long invalidateboxlayer(t_patcherview *x, object *box, symbol *name)
{
    BoxComponent *c = box_component(x, box);
    return c ? c->invalidateLayer(name) : -1;
}

long removeboxlayer(t_patcherview *x, object *box, symbol *name)
{
    BoxComponent *c = box_component(x, box);
    return c ? c->removeLayer(name) : -1;
}

void *getboxlayer(t_patcherview *x, object *box, symbol *name)
{
    BoxComponent *c = box_component(x, box);
    return c ? c->getLayer(name, true) : nullptr;
}

long invalidateallboxlayers(t_patcherview *x, object *box)
{
    BoxComponent *c = box_component(x, box);
    if (!c)
        return -1;
    c->invalidateAllLayers();
    return 0;
}

// Goes through patcherview_showboxes with its tinge argument fixed at 1. The answer is null unless
// keep is set, so only a kept tinge can later be given to fadetinge.
void *tinge(t_patcherview *x, long count, atom *boxes, atom *actions, long scroll, long animate, long keep)
{
    return patcherview_showboxes(x, count, boxes, actions, scroll, animate, 1, keep);
}

void fadetinge(t_patcherview *x, void *tinge, long how)
{
    if (x->v_component)
        x->v_component->fadeTingeAndDelete(tinge, how);
}

void showtarget(t_patcherview *x, long show, long px, long py)
{
    if (!x->v_component)
        return;
    if (show)
        x->v_component->showTarget((int)px, (int)py);
    else
        x->v_component->hideTarget();
}

// Answers 0 whether or not there was a canvas to cover, so the result does not tell if the screen
// changed.
long disableui(t_patcherview *x, long disable)
{
    if (x->v_component)
        x->v_component->showDisableScreen(disable != 0);
    return 0;
}

/* Kind 2 is the device being frozen: the freeze screen shows while it is. */
long devicestate(t_patcherview *x, long kind, long value)
{
    if (kind == 2 && x->v_component)
        x->v_component->showFreezeScreen(value != 0);
    return 0;
}

// The freeze colour is refreshed before JUCE's sendLookAndFeelChange carries the news to the
// canvas and its child components.
long colors_changed(t_patcherview *x, void *)
{
    if (x->v_component) {
        x->v_component->refreshFreezeColour();
        x->v_component->sendLookAndFeelChange();
    }
    return 0;
}

/* The boxes the atoms name that do not tinge themselves. */
std::vector<atom> boxes_to_show(t_patcherview *x, long count, atom *boxes, atom *actions, bool tinge)
{
    std::vector<atom> out;
    for (long i = 0; i < count; ++i) {
        // An atom that resolves to no box of this patcher is left out, so the result can be
        // shorter than count.
        _jbox *b = jpatcher_boxfromatom(x->v_patcher, boxes + i);
        if (!b)
            continue;
        // A box whose object has a "tingeaction" method gets the action atom at its own index, or
        // null when no actions came. It reports through handled, which starts at 0, so a method
        // that leaves it alone keeps its box in the list. With three boxes of which the second
        // sets handled, two atoms come out. Without tinge no box is asked and each one found
        // stays.
        if (tinge && zgetfn(b, VEK_SYM("tingeaction"))) {
            long handled = 0;
            object_method(b, VEK_SYM("tingeaction"), actions ? actions + i : nullptr, &handled);
            if (handled)
                continue;
        }
        out.emplace_back();
        atom_setobj(&out.back(), b);
    }
    return out;
}

long addmouselistener(t_patcherview *x, object *listener)
{
    return x->v_component ? x->v_component->addMouseListenerObject(listener) : -1;
}

long removemouselistener(t_patcherview *x, object *listener)
{
    return x->v_component ? x->v_component->removeMouseListenerObject(listener) : -1;
}

// Focus goes to the content component, not to the canvas around it. The isShowing test comes first
// because JUCE expects a component to be on screen when it grabs the keyboard focus.
void select(t_patcherview *x)
{
    if (!x->v_component)
        return;
    juce::Component &content = x->v_component->getContent();
    if (content.isShowing())
        content.grabKeyboardFocus();
}

// The true makes focus in a child component count as well, such as a text field embedded in a box.
long hasfocus(t_patcherview *x) { return x->v_component && x->v_component->hasKeyboardFocus(true); }

/* In a host program: the view's window gives up the component it focused,
 * so that the host's own window takes the keys. */
void unfocusall(t_patcherview *x)
{
    if (!(vek_target_flags_get() & VEK_TARGET_VFT))
        return;
    // Either component leads to the window peer it sits in; the frame is tried first and the
    // canvas serves a view without one.
    juce::Component *c = x->v_frame ? x->v_frame : (juce::Component *)x->v_component;
    juce::ComponentPeer *peer = c ? c->getPeer() : nullptr;
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    // unfocusAllComponents acts on the whole process, not on one window. The parent test keeps
    // this view from taking the focus away from a component in some other window.
    if (peer && focused && peer->getComponent().isParentOf(focused))
        juce::Component::unfocusAllComponents();
}

void *getjgraphics(t_patcherview *x) { return x->v_jgraphics; }

// Stores the pointer and takes no ownership. getjgraphics answers the same pointer until the next
// call here, so whoever sets it must reset it before the context goes away.
void setjgraphics(t_patcherview *x, t_jgraphics *g) { x->v_jgraphics = g; }

// The casts to method drop the parameter lists, so the compiler cannot check a sender's arguments
// against these functions. Changing a signature above means changing each sender of that message
// too. Two names share getframecomponent and give the same answer.
const patcherview_message s_messages[] = {
    {"patchercomponent", (method)patchercomponent},
    {"patchercontentcomponent", (method)patchercontentcomponent},
    {"getholder", (method)getholder},
    {"getcomponent", (method)getcomponent},
    {"getframecomponent", (method)getframecomponent},
    {"getframecomponent_nosearch", (method)getframecomponent},
    {"boxcomponent", (method)boxcomponent},
    {"isboxshowing", (method)isboxshowing},
    {"setcontainedcomponent", (method)setcontainedcomponent},
    {"setcontainedcomponentnotransform", (method)setcontainedcomponentnotransform},
    {"getcontainedcomponent", (method)getcontainedcomponent},
    {"forgetcontainedcomponent", (method)forgetcontainedcomponent},
    {"startprogress", (method)startprogress},
    {"stopprogress", (method)stopprogress},
    {"invalidateboxlayer", (method)invalidateboxlayer},
    {"removeboxlayer", (method)removeboxlayer},
    {"getboxlayer", (method)getboxlayer},
    {"invalidateallboxlayers", (method)invalidateallboxlayers},
    {"tinge", (method)tinge},
    {"fadetinge", (method)fadetinge},
    {"showtarget", (method)showtarget},
    {"disableui", (method)disableui},
    {"devicestate", (method)devicestate},
    {"colors_changed", (method)colors_changed},
    {"addmouselistener", (method)addmouselistener},
    {"removemouselistener", (method)removemouselistener},
    {"select", (method)select},
    {"hasfocus", (method)hasfocus},
    {"unfocusall", (method)unfocusall},
    {"setchildcomponent", (method)setchildcomponent},
    {"getjgraphics", (method)getjgraphics},
    {"setjgraphics", (method)setjgraphics},
};

} // namespace

void patcherview_access_messages(vekclass *c)
{
    patcherview_addmessages(c, s_messages);
}

VEK_BEGIN_C

void *patcherview_findpatcherview(int x, int y)
{
    // Takes a point in screen coordinates and finds the component there, often one deep inside a
    // canvas. The canvas class is tested on the component itself first, because
    // findParentComponentOfClass starts at the parent and would miss a hit on the canvas directly.
    juce::Component *c = juce::Desktop::getInstance().findComponentAt({x, y});
    auto *canvas = c ? (dynamic_cast<PatcherComponent *>(c) ? dynamic_cast<PatcherComponent *>(c)
                                                          : c->findParentComponentOfClass<PatcherComponent>())
                     : nullptr;
    return canvas ? canvas->getView() : nullptr;
}

long patcherview_isboxselected(void *view, void *box)
{
    // A pointer that is no view becomes null in as_view, and box_component accepts that, so the
    // answer is 0 without a separate test.
    BoxComponent *c = box_component(as_view(view), (object *)box);
    return c && c->getCanvas()->isSelected(c);
}

void patcherview_addboxestoselection(void *view, long count, atom *boxes)
{
    if (t_patcherview *x = as_view(view); x && x->v_component)
        x->v_component->addBoxesToSelection(count, boxes);
}

void *patcherview_showboxes(void *view, long count, atom *boxes, atom *actions, long scroll, long animate, long tinge,
                            long keep)
{
    t_patcherview *x = as_view(view);
    if (!x || count < 1 || !boxes || !x->v_component)
        return nullptr;
    std::vector<atom> shown = boxes_to_show(x, count, boxes, actions, tinge != 0);
    // Boxes that handle "tingeaction" have already reacted during this call and are dropped. If
    // that takes all of them, the list is empty and the function ends without tinging or
    // scrolling.
    _rect span = {0, 0, 0, 0};
    // The empty test must stand first so that the span is asked only for a real list. A result
    // other than 0 or a span without width or height also ends here, since there would be no area
    // to mark.
    if (shown.empty() || jpatcher_boxspan(x->v_patcher, x, (long)shown.size(), shown.data(), &span) != 0 ||
        span.width <= 0 || span.height <= 0)
        return nullptr;
    PatcherComponent *canvas = x->v_component;
    // The tinge path leaves any scrolling to the canvas, which receives the scroll flag. Its
    // pointer is passed on only with keep; otherwise the caller gets null and holds nothing to
    // fade.
    if (tinge) {
        void *t = canvas->tinge(&span, false, scroll != 0, animate != 0, keep != 0);
        return keep ? t : nullptr;
    }
    PatcherViewport &v = canvas->getViewport();
    // Without a tinge the view scrolls only while both scroll bars are shown; with one of them
    // hidden the request does nothing.
    if (scroll && v.isVerticalScrollBarShown() && v.isHorizontalScrollBarShown())
        canvas->scrollViewportToShow(&span, animate != 0);
    return nullptr;
}

void patcherview_addlinestoselection(void *view, long count, atom *lines)
{
    t_patcherview *x = as_view(view);
    if (!x || !x->v_component || count < 1 || !lines)
        return;
    long n = 0;
    atom *selected = nullptr;
    // setSelectedLines replaces the whole selection, so adding means building the full list: first
    // the cords selected now, then the new ones. With two selected and three given, one of them
    // without a component here, four atoms are set. Cords already selected are not filtered out
    // and appear twice in the list.
    std::vector<atom> next;
    if (x->v_component->getSelectedLines(&n, &selected) == 0)
        next.assign(selected, selected + n);
    // The array from getSelectedLines belongs to the caller. Its contents are in next by now, and
    // the pointer started as null, so one release serves both outcomes.
    sysmem_freeptr(selected);
    for (long i = 0; i < count; i++)
        if (x->v_component->getPatchlineComponent((object *)atom_getobj(lines + i)))
            next.push_back(lines[i]);
    x->v_component->setSelectedLines((long)next.size(), next.data());
}

void patcherview_deselectall(void *view)
{
    if (t_patcherview *x = as_view(view); x && x->v_component)
        x->v_component->deselectAll();
}

VEK_END_C
