/* Showing, hiding, closing and activating a view. Only the change from
 * hidden to shown and back counts: showing a shown view again re-shows its
 * window but tells no box twice, hiding a hidden view does nothing, so
 * every hidden-state report ("closebang", the saved default rectangle,
 * "patcherview_invis" to boxes) happens once, also when a shown view is
 * freed directly. */
#include "ui/patcherview/patcherview_internal.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"

namespace {

// Moves a view between hidden and shown and between active and inactive, and decides at closing
// whether the view goes alone or takes its patcher along. The small handlers in s_messages mostly
// pass on to patcherview_dovisible, patcherview_invis and patcherview_activate. Those three
// compare the request with v_visible or v_active first, so a repeated request does not report a
// change twice. Boxes hear of a change through tell_boxes, which walks the patcher's boxes and
// skips those without a method for the message.
void tell_boxes(t_patcherview *x, symbol *msg)
{
    // The next box is read from b after its handler has run, so a handler must leave its own box
    // in place.
    for (object *b = (object *)jpatcher_get_firstobject(x->v_patcher); b; b = (object *)jbox_get_nextobject((_jbox *)b))
        if (zgetfn(b, msg))
            object_method(b, msg, x);
}

long numviews(t_patcherview *x, const char *which) { return object_attr_getlong(x->v_patcher, gensym(which)); }

/* ---- closing ---- */

void okclose(t_patcherview *x, char *prompt, short *result)
{
    // The owner is asked first and a nonzero answer is final; zero falls through to the default
    // below. *result is read right after the call, so it must hold a value even if the owner
    // writes none.
    if (x->v_owner && zgetfn(x->v_owner, VEK_SYM("okclose"))) {
        object_method(x->v_owner, VEK_SYM("okclose"), prompt, result);
        if (*result)
            return;
    }
    *result = numviews(x, "numwindowviews") >= 2 ? 3 : 0;
}

void *forbidclose(t_patcherview *x)
{
    // Only the last view asks the patcher, because closing one of several leaves the patcher open
    // in the others.
    return numviews(x, "numviews") < 2 ? (void *)(t_ptr_int)jpatcher_forbidclose(x->v_patcher) : nullptr;
}

void close_canceled(t_patcherview *x) { jpatcher_close_canceled(x->v_patcher); }

/* The last view of a patcher that nothing else holds takes the patcher
 * with it; any other view goes alone. */
void close(t_patcherview *x)
{
    // Set before patcherview_invis, which hands the flag to the window; patcherview_activate also
    // stops telling boxes once it is set.
    x->v_freeing = 1;
    void *assoc = nullptr;
    jpatcher_getassoc(x->v_patcher, &assoc);
    const bool alone = !jpatcher_get_box(x->v_patcher) && !assoc;
    // A sole view spares the patcher only if that is an edited abstraction and also held by a box
    // or an association. With two or more views just this view is freed.
    if (numviews(x, "numviews") == 1 && (alone || !object_attr_getchar(x->v_patcher, VEK_SYM("editedabstraction")))) {
        // Hiding comes before freeing, since it still sends messages to the patcher and its boxes.
        patcherview_invis(x);
        object_free(x->v_patcher);
    } else {
        patcherview_invis(x);
        object_free(x);
    }
}

void hidewindow(t_patcherview *x)
{
    if (!x->v_visible)
        return;
    // The last view is only hidden and can be shown again; one of several is freed.
    if (numviews(x, "numviews") < 2)
        patcherview_invis(x);
    else
        object_free(x);
}

void *wclose(t_patcherview *x)
{
    // A view nested in another is not its own root, so it cannot close the window it shares.
    if (!x->v_window || patcherview_rootview(x) != x)
        return nullptr;
    return object_method(x->v_window, VEK_SYM("close"));
}

long refcountoverride(t_patcherview *x)
{
    return x->v_patcher && object_attr_getchar(x->v_patcher, VEK_SYM("editedabstraction")) &&
           object_attr_getlong(x->v_patcher, VEK_SYM("filepathid")) < 0;
}

void *subpatcher(t_patcherview *x, long index, void *) { return index == 0 ? x->v_patcher : nullptr; }

void *getassoc(t_patcherview *x) { return x; }

void vis(t_patcherview *x) { patcherview_dovisible(x, 1); }
// Passing 0 shows the window without asking for the keyboard focus, unlike "vis" and
// "makefrontmost", which pass 1.
void makevisible(t_patcherview *x) { patcherview_dovisible(x, 0); }
void invis(t_patcherview *x) { patcherview_invis(x); }
void recreate_vis(t_patcherview *x) { tell_boxes(x, VEK_SYM("recreate_vis")); }
void recreate_invis(t_patcherview *x) { tell_boxes(x, VEK_SYM("recreate_invis")); }
void activate(t_patcherview *x, long state) { patcherview_activate(x, (short)state); }

void activate_active_box(object *box, short state)
{
    object *o = (object *)jbox_get_object((_jbox *)box);
    if (o && object_classname(o) == VEK_SYM("active"))
        object_method(o, VEK_SYM("int"), (void *)(t_ptr_int)state);
}

const patcherview_message s_messages[] = {
    {"okclose", (method)okclose},
    {"forbidclose", (method)forbidclose},
    {"close_canceled", (method)close_canceled},
    {"close", (method)close},
    {"hidewindow", (method)hidewindow},
    {"wclose", (method)wclose},
    {"activate", (method)activate},
    {"vis", (method)vis},
    {"makevisible", (method)makevisible},
    {"makefrontmost", (method)vis},
    {"invis", (method)invis},
    {"recreate_vis", (method)recreate_vis},
    {"recreate_invis", (method)recreate_invis},
    {"refcountoverride", (method)refcountoverride},
    {"subpatcher", (method)subpatcher},
    {"getassoc", (method)getassoc},
};

} // namespace

void patcherview_show_messages(vekclass *c)
{
    patcherview_addmessages(c, s_messages);
}

VEK_BEGIN_C

void patcherview_dovisible(void *view, long front)
{
    VEK_ASSERT_MAIN_THREAD();
    auto *x = (t_patcherview *)view;
    if (!x)
        return;
    // Read before the flag is set, because the boxes are told below only if the view was hidden
    // until now.
    const bool wasvisible = x->v_visible;
    x->v_visible = 1;
    /* Text boxes re-fit to the fonts of this machine here: that is no edit. */
    const char wasdirty = jpatcher_get_dirty(x->v_patcher);
    jpatcher_update_boxes_before_vis(x->v_patcher);
    // Only a patcher that was clean before the update is reset; one with unsaved edits stays
    // dirty.
    if (!wasdirty && jpatcher_get_dirty(x->v_patcher))
        jpatcher_set_dirty(x->v_patcher, 0);
    jpatcher_redrawpendingnow(x->v_patcher);
    if (x->v_window)
        object_method(x->v_window, VEK_SYM("vis"), (void *)(t_ptr_int)front);
    if (!wasvisible)
        tell_boxes(x, VEK_SYM("patcherview_vis"));
    if (x->v_component) {
        x->v_component->doUpdateBounds(true);
        /* the window maps later: the canvas takes the keys once it shows */
        if (front && x->v_window) {
            // The callback runs later, when the component may already be deleted; the SafePointer
            // is then null and nothing happens.
            juce::Component::SafePointer<juce::Component> content(&x->v_component->getContent());
            juce::MessageManager::callAsync([content] {
                if (content && content->isShowing())
                    content->grabKeyboardFocus();
            });
        }
    }
    patcherview_touch(x, "visible");
    patcherview_tellpatcher(x, VEK_SYM("notifyvekworkspacechange"));
    patcherview_schedulecommandupdate(x);
}

void patcherview_invis(void *view)
{
    VEK_ASSERT_MAIN_THREAD();
    auto *x = (t_patcherview *)view;
    if (!x || !x->v_visible)
        return;
    // Must run before the window is hidden, while the bounds are still those on screen. With two
    // window views open nothing is saved; the last one to hide sets the rectangle.
    if (object_attr_getlong(x->v_patcher, VEK_SYM("numwindowviews")) == 1 && x->v_component) {
        const juce::Rectangle<int> b = x->v_component->getScreenBounds();
        const _rect r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
        jpatcher_set_defrect(x->v_patcher, &r);
    }
    if (x->v_owner && zgetfn(x->v_owner, VEK_SYM("patcherview_invis")))
        object_method(x->v_owner, VEK_SYM("patcherview_invis"), x);
    const bool host = x->v_window && object_classname(x->v_window) == VEK_SYM("tarnwind");
    if (!x->v_windowexec && !host)
        patcherview_tellpatcher(x, VEK_SYM("closebang"));
    // Cleared before the boxes are told, so a box that hides the view again from its handler
    // returns at the check above.
    x->v_visible = 0;
    tell_boxes(x, VEK_SYM("patcherview_will_invis"));
    // Boxes get "patcherview_will_invis" before the window goes and "patcherview_invis" after it.
    // A window the view does not own is left showing.
    if (x->v_ownswindow && x->v_window)
        object_method(x->v_window, VEK_SYM("invis"), (void *)(t_ptr_int)x->v_freeing);
    tell_boxes(x, VEK_SYM("patcherview_invis"));
    patcherview_touch(x, "visible");
    patcherview_tellpatcher(x, VEK_SYM("notifyvekworkspacechange"));
}

void patcherview_activate(void *view, short state)
{
    VEK_ASSERT_MAIN_THREAD();
    auto *x = (t_patcherview *)view;
    // Both sides are compared as truth values, so state 2 on an active view changes nothing.
    if (!x || (state != 0) == (x->v_active != 0))
        return;
    if (state && x->v_window) {
        object *target = (object *)object_attr_getobj(x->v_window, VEK_SYM("commandtarget"));
        // The window's previous view is deactivated before this one takes over. That nested call
        // has state 0 and skips this block, so it goes no deeper.
        if (target && target != (object *)x && object_classname(target) == VEK_SYM("patcherview"))
            object_method(target, VEK_SYM("activate"), (void *)0);
        object_attr_setobj(x->v_window, VEK_SYM("commandtarget"), x);
    }
    x->v_active = state != 0;
    if (x->v_component)
        x->v_component->repaint();
    if (state) /* the window's open find bar follows the active view (ui/patcherwindow) */
        object_method(x, VEK_SYM("frame_activatefind"));
    // Works once: the flag is cleared here, and the next change reaches the boxes again.
    if (x->v_skipactivenotify) {
        x->v_skipactivenotify = 0;
        return;
    }
    if (x->v_freeing)
        return;
    for (object *b = (object *)jpatcher_get_firstobject(x->v_patcher); b; b = (object *)jbox_get_nextobject((_jbox *)b))
        activate_active_box(b, state);
}

VEK_END_C
