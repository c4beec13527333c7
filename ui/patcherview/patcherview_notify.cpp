/* The dispatch of the patcher's reports to a view. Each report is a symbol
 * naming the change and the object concerned; a report that is too short,
 * lacks its symbol, comes without a canvas or (for boxes) names no object
 * is ignored, and names nobody handles change nothing. The patcher defers
 * its reports to the main thread, where the canvas may be touched. */
#include "ui/patcherview/patcherview_internal.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatcherProbes.h"
#include "patcher/jbox.h"
#include "patcher/jboxview.h"
#include "patcher/jpatchline.h"

#include <cstring>

namespace {

using boxhandler = void (PatcherComponent::*)(object *);

// One report name and the canvas method that answers it. Several names may share a method, as
// "redraw", "redrawcontents" and "outline" do.
struct boxrow {
    const char *name;
    boxhandler handler;
    bool bounds; /* also ask for an extent update */
};

// Searched from the top, and the first row with the name ends the search, so a second row of the
// same name would never run. A new box report needs a row here, and a branch in after_box if the
// view's clients should hear of it too.
const boxrow s_boxrows[] = {
    {"patching_rect", &PatcherComponent::boxnotify_patching_rect, true},
    {"hidden", &PatcherComponent::boxnotify_hidden, false},
    {"canhilite", &PatcherComponent::boxnotify_canhilite, false},
    {"background", &PatcherComponent::boxnotify_zorder, true},
    {"ignoreclick", &PatcherComponent::boxnotify_ignoreclick, false},
    {"newobject", &PatcherComponent::boxnotify_newobject, false},
    {"free", &PatcherComponent::boxnotify_free, false},
    {"redraw", &PatcherComponent::boxnotify_redraw, false},
    {"redrawcontents", &PatcherComponent::boxnotify_redraw, false},
    {"color", &PatcherComponent::boxnotify_color, false},
    {"grabfocus", &PatcherComponent::boxnotify_grabfocus, false},
    {"zorder", &PatcherComponent::boxnotify_zorder, false},
    {"outline", &PatcherComponent::boxnotify_redraw, false},
    {"inletoutlet", &PatcherComponent::boxnotify_inletoutlet, false},
    {"presentation_rect", &PatcherComponent::boxnotify_presentation_rect, false},
    {"presentation", &PatcherComponent::boxnotify_presentation, false},
    {"opaque", &PatcherComponent::boxnotify_opaque, false},
    {"useimagebuffer", &PatcherComponent::boxnotify_useimagebuffer, false},
    {"annotation", &PatcherComponent::boxnotify_annotation, false},
    {"textchanged", &PatcherComponent::boxnotify_textchanged, false},
    {"textcolor", &PatcherComponent::boxnotify_textchanged, false},
};

/* What the view tells its own clients after the canvas's handler. */
void after_box(t_patcherview *x, symbol *name, object *box)
{
    // The box itself sends this one, so whoever is attached to the box hears that it moved, with
    // the view as the data. The reports below are sent by the view, with the box as the data.
    if (name == VEK_SYM("patching_rect") || name == VEK_SYM("presentation_rect"))
        object_notify(box, VEK_SYM("moved_or_resized"), x);
    else if (name == VEK_SYM("newobject")) {
        // A box that already shows its contained view when it arrives gets the visibility step
        // here, as no separate report for it is waited for.
        if (jboxview_display_containingview((_jbox *)box))
            jboxview_viewvisibilitychanged((_jbox *)box);
        object_notify(x, VEK_SYM("boxnotify_newobject"), box);
        // Sent for new and freed boxes alike, since both change the set of boxes a search can
        // find.
        object_method(x, VEK_SYM("updatefind"));
        patcherview_schedulecommandupdate(x);
    } else if (name == VEK_SYM("free")) {
        object_notify(x, VEK_SYM("boxnotify_freeobject"), box);
        object_method(x, VEK_SYM("updatefind"));
    }
    else if (name == VEK_SYM("zorder"))
        object_notify(x, VEK_SYM("boxnotify_zorder"), box);
}

/* The box-view reports: a view shown or hidden resizes the box and makes
 * or frees this view's contained view; a rebuild makes it again and a free
 * drops it and its component. */
bool boxview_notice(t_patcherview *x, symbol *name, object *box)
{
    _jbox *b = (_jbox *)box;
    const bool notice = name == VEK_SYM("viewvisibilitychanged") || name == VEK_SYM("rebuildcontainedview") ||
                        name == VEK_SYM("freecontainedview");
    // True is returned only for reports dealt with here, and boxnotify then stops. Any other
    // report, and any box that cannot display a contained view, goes on to the table.
    if (!notice || !jboxview_can_display_containingview(b))
        return false; /* a class with a view path of its own keeps it */
    const bool shown = jboxview_display_containingview(b) != 0;
    // "freecontainedview" always frees and "rebuildcontainedview" always makes, whatever the box
    // shows now. Only "viewvisibilitychanged" looks at the box: shown makes the view, hidden frees
    // it.
    const bool free = name == VEK_SYM("freecontainedview") ||
                      (name == VEK_SYM("viewvisibilitychanged") && !shown);
    // Only a change of visibility lets the box adjust itself. It happens before the view is made
    // or freed, so that step meets the box as already changed.
    if (name == VEK_SYM("viewvisibilitychanged"))
        jboxview_viewvisibilitychanged(b);
    if (free) {
        jboxview_freepatcherview(b, x);
        // The canvas may have no component for this box, so the result is tested. The canvas
        // itself needs no test, because boxnotify returns before this when there is none.
        if (BoxComponent *c = x->v_component->getBoxComponent(box))
            c->setContainedComponent(nullptr, true);
    } else
        jboxview_internal_newpatcherview(b, x);
    return true;
}

void boxnotify(t_patcherview *x, symbol *, long argc, atom *argv)
{
    VEK_ASSERT_MAIN_THREAD();
    // Two atoms are needed, the name and the box. The canvas is tested here once, and
    // boxview_notice and the table's handlers rely on that.
    if (argc < 2 || !argv || !x->v_component || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *name = atom_getsym(argv);
    object *box = (object *)atom_getobj(argv + 1);
    // The contained-view reports are tried first; one that is taken there never reaches the table
    // or after_box.
    if (!box || boxview_notice(x, name, box))
        return;
    // The rows hold plain C strings, so names are compared by their characters here, while the
    // symbols elsewhere in the file are compared by pointer.
    for (const boxrow &r : s_boxrows)
        if (!std::strcmp(r.name, name->name)) {
            (x->v_component->*r.handler)(box);
            if (r.bounds)
                x->v_component->setBoundsUpdate();
            // Comes after the handler and the extent request, so clients that answer by looking at
            // the canvas find the change already made there.
            after_box(x, name, box);
            return;
        }
}

void linenotify(t_patcherview *x, symbol *, long argc, atom *argv)
{
    VEK_ASSERT_MAIN_THREAD();
    if (argc < 2 || !argv || !x->v_component || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *name = atom_getsym(argv);
    object *line = (object *)atom_getobj(argv + 1);
    PatcherComponent *c = x->v_component;
    // The canvas handles the change first and the component is looked up afterwards, so the badge
    // is refreshed on whatever component the line has by then.
    if (name == VEK_SYM("linechanged")) {
        c->linenotify_linechanged(line);
        if (PatchlineComponent *l = c->getPatchlineComponent(line))
            l->updateBadge();
    } else if (name == VEK_SYM("addwiretap") || name == VEK_SYM("removewiretap") ||
               name == VEK_SYM("linedisconnected") || name == VEK_SYM("lineconnected")) {
        if (PatchlineComponent *l = c->getPatchlineComponent(line))
            l->updateBadge();
        // Stands outside the component test, so clients hear that a line was connected or
        // disconnected even when the canvas has no component for it. A wiretap added or removed
        // changes only the badge.
        if (name != VEK_SYM("addwiretap") && name != VEK_SYM("removewiretap"))
            object_notify(x, name, line);
    } else if (name == VEK_SYM("watchpoint_gotmessage")) {
        if (PatchlineComponent *l = c->getPatchlineComponent(line)) {
            // The message is shown on the line only if it has a wiretap, but the canvas's
            // listeners are told either way, provided the line has a component.
            if (jpatchline_get_wiretap((_jpatchline *)line))
                l->showWatchpointMessage();
            for (auto &listener : c->getComponentListeners())
                listener->lineWatchpointGotMessage(c, l);
        }
    } else if (name == VEK_SYM("pulsate")) {
        if (PatchlineComponent *l = c->getPatchlineComponent(line))
            l->pulsateChanged();
    }
    else if (name == VEK_SYM("color")) {
        if (PatchlineComponent *l = c->getPatchlineComponent(line))
            l->repaint();
    } else if (name == VEK_SYM("hidden"))
        c->linenotify_hidden(line);
    else if (name == VEK_SYM("newobject"))
        c->linenotify_newobject(line);
    else if (name == VEK_SYM("free"))
        c->linenotify_free(line);
}

// Copies one attribute of the patcher to the view's attribute of the same name, by way of the
// setter, so whatever the view's setter does happens as well.
void set_from_patcher(t_patcherview *x, symbol *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x->v_patcher, name, &ac, &av) == VEK_ERR_NONE && ac > 0) {
        // A float is cut to a whole number before the view takes it: 1.0 arrives as 1. Only the
        // first atom is converted.
        if (atom_gettype(av) == ATOM_FLOAT)
            atom_setlong(av, atom_getlong(av));
        object_attr_setvalueof(x, name, ac, av);
    }
    // The null pointer and zero count passed in make the getter allocate the atoms, so they are
    // freed here. This stands outside the success test so that a refused or empty value is covered
    // too.
    if (av)
        sysmem_freeptr(av);
}

void title_changed(t_patcherview *x)
{
    patcherview_touch(x, "title");
    patcherview_tellpatcher(x, VEK_SYM("notifyvekworkspacechange"));
}

void patchernotify(t_patcherview *x, symbol *, long argc, atom *argv)
{
    VEK_ASSERT_MAIN_THREAD();
    // One atom is enough, as these reports concern the patcher itself. The canvas is not required
    // either: title, visibility and freeing matter to a view without one, so the branches that use
    // it test it themselves.
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *name = atom_getsym(argv);
    PatcherComponent *c = x->v_component;
    if (name == VEK_SYM("redraw") || name == VEK_SYM("snaptogrid")) {
        if (c)
            c->getContent().repaint();
    } else if (name == VEK_SYM("title"))
        title_changed(x);
    else if (name == VEK_SYM("dirty"))
        patcherview_touch(patcherview_rootview(x), "dirty"); /* the window marks unsaved changes */
    else if (name == VEK_SYM("bgcolor") || name == VEK_SYM("locked_bgcolor")) {
        if (c)
            c->getContent().repaint();
        // The canvas repainted above is this view's own, but the attribute change is announced by
        // the view that has the window, which may be another one.
        patcherview_touch(patcherview_rootview(x), "bgcolor");
    } else if (name == VEK_SYM("free"))
        object_free(x);
    else if (name == VEK_SYM("vis"))
        patcherview_dovisible(x, 1);
    else if (name == VEK_SYM("invis"))
        patcherview_invis(x);
    else if (name == VEK_SYM("bglocked")) {
        if (c)
            c->patchernotify_bglocked();
    } else if (name == VEK_SYM("jpatcheranimator_begin")) {
        if (c)
            c->setViewNotifying(true);
    } else if (name == VEK_SYM("jpatcheranimator_end")) {
        if (c)
            c->setViewNotifying(false);
    } else if (name == VEK_SYM("imbed")) {
        // The window is told before the title is announced, and only if the view has one; the
        // title change goes out in both cases.
        if (x->v_window)
            object_method(x->v_window, VEK_SYM("imbed"));
        title_changed(x);
    } else if (name == VEK_SYM("toolbarvisible") || name == VEK_SYM("toolbarid")) {
        // The view's own attribute is brought up to date first, so the frame is asked to follow
        // settings that are already in place.
        set_from_patcher(x, name);
        if (x->v_frame)
            object_method(x, VEK_SYM("frame_toolbarsettings"));
    }
    else if (name == VEK_SYM("enablehscroll") || name == VEK_SYM("enablevscroll")) {
        set_from_patcher(x, name);
        if (c)
            c->setBoundsUpdate();
    } else if (name == VEK_SYM("refresh")) {
        if (c)
            c->sendLookAndFeelChange();
    } else if (name == VEK_SYM("tabschanged")) {
        if (x->v_frame)
            object_method(x, VEK_SYM("frame_updatetabs"));
    }
}

void attr_modified(t_patcherview *x, void *data)
{
    // The data is the attribute that changed, asked for its name. Without data the name is null
    // and matches neither test.
    symbol *name = data ? (symbol *)object_method(data, VEK_SYM("getname")) : nullptr;
    if (name == VEK_SYM("selectedboxes") || name == VEK_SYM("selectedlines"))
        patcherview_schedulecommandupdate(x);
}

// Turns one number into three flags, notice, error and warning: 0 gives 0 0 0, 1 gives 1 0 0, -1
// gives 1 1 0 and -2 gives 1 0 1.
void console_state(t_patcherview *x, long state)
{
    const char before[3] = {x->v_consolenotice, x->v_consoleerror, x->v_consolewarning};
    x->v_consolenotice = state != 0;
    x->v_consoleerror = state == -1;
    x->v_consolewarning = state == -2;
    // An error or warning asks for a command update even when it repeats. Any other state does so
    // only if a flag changed, so a second 1 in a row costs nothing.
    if (state == -1 || state == -2 || before[0] != x->v_consolenotice || before[1] != x->v_consoleerror ||
        before[2] != x->v_consolewarning)
        patcherview_schedulecommandupdate(x);
}

void notify(t_patcherview *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("free")) {
        // A sender that is being freed must lose this view as a client. The view's own "free" is
        // left out, as it is not its own client here.
        if (sender && sender != x)
            object_detach_byptr(x, sender);
    } else if (msg == VEK_SYM("endtransaction"))
        patcherview_schedulecommandupdate(x);
    else if (msg == VEK_SYM("attr_modified"))
        attr_modified(x, data);
    else if (msg == VEK_SYM("vekwindow_updated"))
        console_state(x, (long)(t_ptr_int)data);
    else if (msg == VEK_SYM("obtrusiveerror") && x->v_frame)
        object_method(x, VEK_SYM("frame_obtrusiveerror"));
}

} // namespace

void patcherview_notify_messages(vekclass *c)
{
    class_addmethod(c, (method)patchernotify, "patchernotify", ATOM_GIMME, 0);
    class_addmethod(c, (method)linenotify, "linenotify", ATOM_GIMME, 0);
    class_addmethod(c, (method)boxnotify, "boxnotify", ATOM_GIMME, 0);
    // The three reports above arrive as atom lists. This one is called with plain C arguments, so
    // its signature must match what the sender of a notification passes.
    class_addmethod(c, (method)notify, "notify", ATOM_CANT, 0);
}
