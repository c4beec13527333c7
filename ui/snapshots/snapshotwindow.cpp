/* "snapshotwindow" (nobox): the snapshots sidebar. It owns a locked patcher
 * holding one "snapshotlistview" and a view of it, follows the selection of
 * its document window's current tab (one selected box whose object takes
 * snapshots, else with nothing selected the top patcher while patcher
 * snapshots are shown) and answers the commands of the toolbar
 * "snapshots". It lives as long as its patcher. */
#include "ui/snapshots/snapshots.h"
#include "ui/snapshots/snapshots_internal.h"
#include "ui/menus/jmenu.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"
#include "kernel/eventcontext.h"

#include <cstdio>

namespace {

// Keeps one list in step with what the document has selected and turns toolbar commands into
// messages to the object shown. sw_notify hears the application, the document view, the shown
// object and the sidebar's own patcher, and passes their changes to active_window or
// check_selection. check_selection picks the object, and set_snapshotobject hands it to the list,
// the title and the toolbar's listeners. Commands run through the table in
// snapshotwindow_initclass, which pairs an action with the enabler that says when it applies.
// Attached pointers are nulled when their objects are freed, so code that uses them tests for null
// first.
vekclass *s_class = nullptr;
// One switch for all sidebars. Toggling it in one sidebar rechecks that one at once; another sees
// the new value at its next check_selection.
char s_showPatcherSnapshots = 1;

// sw_free frees the patcher and merely detaches from the other attached objects. container and
// holder are plain pointers that are not attached, so no "free" message clears them: the host has
// to let the sidebar go before they die.
struct t_snapshotwindow {
    object ob;
    // Lifetimes are tied both ways: freeing the sidebar frees this patcher, and freeing the
    // patcher frees the sidebar through sw_notify. Whichever goes first nulls this field, so that
    // the other does not free it again.
    _jpatcher *patcher;
    object *view;
    // Lives in the patcher as the object of its box, and is null if that box could not be made.
    // ready() tests it before a command reads the selection from it.
    t_snapshotlistview *listview;
    // The second creation argument. It answers "getholder" and "currenttabpatcherview"; without it
    // the sidebar stands in a window of its own and active_window never sets a target.
    object *container;
    object *holder;
    // The document view whose selection is followed. It stays the same while other windows are
    // active, so the sidebar keeps its contents when it is itself clicked.
    object *targetView;
    object *appObject;
    object *snapshotObject;
    // Nonzero between "startdrag" and "enddrag" of the target view. Meanwhile changes of the
    // selected boxes are ignored, and "enddrag" makes one check for them all.
    char dragging;
};

void attach(t_snapshotwindow *x, void *o)
{
    if (o)
        object_attach_byptr_register(x, o, VEK_SYM("nobox"));
}
void detach(t_snapshotwindow *x, void *o)
{
    if (o)
        object_detach_byptr(x, o);
}

void set_title(t_snapshotwindow *x)
{
    if (!x->patcher)
        return;
    char title[512];
    // The name comes from the first source that fits: a patcher gets a fixed word, an object with
    // "helpname" writes its own, and the rest use their class name. A box of class snaptest, which
    // has no "helpname", gives "snaptest snapshots".
    if (object *o = x->snapshotObject) {
        char name[256] = "";
        if (object_classname(o) == VEK_SYM("jpatcher"))
            sprintf_tr(name, "%s", "patcher");
        else if (zgetfn(o, VEK_SYM("helpname")))
            object_method(o, VEK_SYM("helpname"), name);
        else
            std::snprintf(name, sizeof name, "%s", object_classname(o)->name);
        name[sizeof name - 1] = 0;
        sprintf_tr(title, "%s snapshots", name);
    } else
        sprintf_tr(title, "%s", "snapshots");
    object_attr_setsym(x->patcher, VEK_SYM("title"), gensym(title));
}

void set_snapshotobject(t_snapshotwindow *x, object *o)
{
    // The old object has to be detached while the field still names it. The same object may be
    // passed again: it is detached and attached once more, and setting "refobject" anew makes the
    // list read its snapshots again.
    detach(x, x->snapshotObject);
    x->snapshotObject = o;
    attach(x, o);
    if (x->listview)
        object_attr_setobj(x->listview, VEK_SYM("refobject"), o);
    set_title(x);
    // Sent for a null object too, so that an autosave check box reads the state again and gets 0
    // from sw_getautosave.
    object_notify(x, VEK_SYM("updateautosavesnapshotstate"), nullptr);
}

void place_list(t_snapshotwindow *x)
{
    if (!x->view || !x->listview)
        return;
    _rect r{};
    object_attr_get_rect(x->view, VEK_SYM("rect"), &r);
    // The list fills the view from its top left corner. A view of 250 by 600 gives the rectangle
    // 0, 0, 250, 600, whatever position the box was created with.
    const _rect at{0, 0, r.width, r.height};
    jbox_set_rect_for_view(&x->listview->box, x->view, &at);
}

void check_selection(t_snapshotwindow *x)
{
    // A hidden sidebar does no work. Nothing is lost by that, since the view's "visible" change
    // calls this method again.
    if (!x->view || !patcherview_get_visible(x->view))
        return;
    object *candidate = nullptr;
    long n = 0;
    if (x->targetView) {
        atom *boxes = nullptr;
        object_attr_getvalueof(x->targetView, VEK_SYM("selectedboxes"), &n, &boxes);
        // One selected box decides alone: if its object takes no snapshots the candidate stays
        // null, and the patcher is not used in its place, because n is 1 and not 0 below.
        if (n == 1) {
            auto *b = (_jbox *)atom_getobj(boxes);
            auto *o = b ? (object *)jbox_get_object(b) : nullptr;
            if (o && zgetfn(o, VEK_SYM("cansnapshot")) && object_method(o, VEK_SYM("cansnapshot")))
                candidate = o;
        }
        // The value array belongs to the caller after object_attr_getvalueof, so it is released
        // here, once the box has been read out of it.
        sysmem_freeptr(boxes);
    }
    // Having the method is enough for the patcher; its answer is not asked for. So a patcher can
    // be shown while en_add, which does ask, keeps the add command off.
    if (n == 0 && s_showPatcherSnapshots && x->targetView) {
        object *root = nullptr;
        object_method(x->targetView, VEK_SYM("rootpatcherview"), &root);
        auto *p = root ? (object *)patcherview_get_patcher(root) : nullptr;
        if (p && zgetfn(p, VEK_SYM("cansnapshot")))
            candidate = p;
    }
    // Setting "refobject" again would disturb a rename in progress, so the same object is left
    // alone while a row is being edited. With no edit open it is set again on purpose of
    // refreshing the list, which is how "snapshotlistchanged" reaches it.
    if (candidate == x->snapshotObject && x->listview && x->listview->rowtoedit != -1)
        return;
    set_snapshotobject(x, candidate);
    place_list(x);
}

void active_window(t_snapshotwindow *x, object *w)
{
    object *a = w && zgetfn(w, VEK_SYM("getassoc")) ? (object *)object_method(w, VEK_SYM("getassoc")) : nullptr;
    // Four cases keep the present target: the sidebar's own view became active, there is no
    // container, the target is already this view, or the window is not the one that holds the
    // container. Another document's window therefore never takes over this sidebar.
    if (a == x->view || !x->container || a == x->targetView || w != x->holder)
        return;
    detach(x, x->targetView);
    object *tab = nullptr;
    object_method(x->container, VEK_SYM("currenttabpatcherview"), &tab);
    x->targetView = tab;
    attach(x, tab);
    check_selection(x);
}

// Replaces the view if there is one. It is detached before it is freed, so its "free" message does
// not come back to sw_notify. The second atom is passed just for a nonzero standalone.
object *sw_makepatcherview(t_snapshotwindow *x, long standalone)
{
    if (x->view) {
        detach(x, x->view);
        object_free(x->view);
        x->view = nullptr;
    }
    atom args[2];
    atom_setobj(args, x->patcher);
    atom_setsym(args + 1, VEK_SYM(""));
    auto *v = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), standalone ? 2 : 1, args);
    if (!v)
        return nullptr;
    x->view = v;
    attach(x, v);
    // Toolbar items find the object that answers their commands and keeps the autosave state
    // through the view's owner.
    object_attr_setobj(v, VEK_SYM("owner"), x);
    return v;
}

bool build_patcher(t_snapshotwindow *x, object *s)
{
    auto *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    if (!p)
        return false;
    const double rect[4] = {600, 100, 250, 600};
    object_attr_setdouble_array(p, VEK_SYM("defrect"), 4, rect);
    object_attr_setsym(p, VEK_SYM("title"), VEK_SYM("snapshots"));
    object_attr_setchar(p, VEK_SYM("presentation"), 0);
    object_attr_setchar(p, VEK_SYM("noedit"), 1);
    object_attr_setsym(p, VEK_SYM("toolbarid"), VEK_SYM("snapshots"));
    jcolor_linkcolor(p, VEK_SYM("inspector_background"), VEK_SYM("locked_bgcolor"));
    object_attr_setchar(p, VEK_SYM("locked"), 1);
    object_attr_setchar(p, VEK_SYM("enablehscroll"), 0);
    object_attr_setchar(p, VEK_SYM("enablevscroll"), 0);
    x->patcher = p;
    attach(x, p);
    auto *box = (_jbox *)newobject_sprintf(p, "@vekclass snapshotlistview @patching_rect %.2f %.2f %.2f %.2f", 600.0,
                                           100.0, 250.0, 600.0);
    // A missing list does not fail the build: the sidebar then exists without one, and the
    // commands that need it answer -1 through ready().
    x->listview = box ? (t_snapshotlistview *)jbox_get_object(box) : nullptr;
    if (x->listview) {
        object_attr_setobj(x->listview, VEK_SYM("owner"), x);
        object_attach_byptr_register(x, x->listview, VEK_SYM("box"));
    }
    set_snapshotobject(x, s);
    return true;
}

void *sw_new(symbol *, long argc, atom *argv)
{
    // Counts a missing atom, or one that holds no object, as null, so both creation arguments are
    // optional.
    auto arg = [&](long i) { return argc > i && atom_gettype(argv + i) == ATOM_OBJ ? (object *)atom_getobj(argv + i) : nullptr; };
    object *vek = (object *)VEK_SYM("vek")->thing;
    object *w = vek ? (object *)object_attr_getobj(vek, VEK_SYM("activewindow")) : nullptr;
    auto *x = (t_snapshotwindow *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->patcher = nullptr;
    // All pointers are set before build_patcher, because its failure leads to object_free and so
    // to sw_free, which reads them.
    x->view = x->container = x->holder = x->targetView = x->appObject = x->snapshotObject = nullptr;
    x->listview = nullptr;
    x->container = arg(1);
    x->dragging = 0;
    if (!build_patcher(x, arg(0))) {
        object_free(x);
        return nullptr;
    }
    /* the view makes no window: a drawer shows it, or the patcher opens
     * one of its own */
    sw_makepatcherview(x, 1);
    if (x->container)
        object_method(x->container, VEK_SYM("getholder"), &x->holder);
    else
        object_method(x->patcher, VEK_SYM("vis"));
    x->appObject = vek;
    attach(x, vek);
    // The window that is already active sends no change message, so its state is applied by hand.
    // This comes after getholder, since active_window compares the window with x->holder.
    active_window(x, w);
    return x;
}

void sw_free(t_snapshotwindow *x)
{
    // The view is detached and not freed here; whoever shows it frees it. Null entries pass
    // through detach unharmed, so a half-built sidebar can be freed as well.
    for (object *o : {x->appObject, x->targetView, x->snapshotObject, x->view})
        detach(x, o);
    if (x->listview)
        object_detach_byptr(x, x->listview);
    if (_jpatcher *p = x->patcher) {
        // Detaching first keeps the patcher's own "free" message from reaching sw_notify, which
        // would free x a second time.
        detach(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
}

// The name of the attribute that changed, or null for other messages and for a change that carries
// no data. sw_notify uses that null to fall through to the drag and list messages.
symbol *changed_attr(symbol *msg, void *data)
{
    return msg == VEK_SYM("attr_modified") && data ? (symbol *)object_method(data, VEK_SYM("getname")) : nullptr;
}

void sw_notify(t_snapshotwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("free")) {
        if (sender == x->patcher) {
            detach(x, x->patcher);
            detach(x, x->view);
            // The fields are nulled before object_free(x), so that sw_free, which runs inside it,
            // does not free the dying patcher again. x is gone after that call, and the branch
            // leads straight to the return.
            x->patcher = nullptr;
            x->view = nullptr;
            x->listview = nullptr;
            object_free(x);
        } else if (sender == x->targetView)
            x->targetView = nullptr;
        else if (sender == x->snapshotObject) {
            // Cleared without a new check: the list is emptied now, and the next selection change
            // or other trigger picks a new object.
            x->snapshotObject = nullptr;
            if (x->listview)
                object_attr_setobj(x->listview, VEK_SYM("refobject"), nullptr);
        } else if (sender == x->view)
            x->view = nullptr;
        else if (sender == x->listview)
            x->listview = nullptr;
        else if (sender == x->appObject)
            x->appObject = nullptr;
        return;
    }
    if (symbol *attr = changed_attr(msg, data)) {
        if (sender == x->appObject && attr == VEK_SYM("activewindow"))
            active_window(x, (object *)object_attr_getobj(x->appObject, VEK_SYM("activewindow")));
        else if (sender == x->view && attr == VEK_SYM("rect"))
            place_list(x);
        else if (sender == x->view && attr == VEK_SYM("visible"))
            check_selection(x); /* shown in the drawer after it was made */
        else if (sender == x->targetView && attr == VEK_SYM("selectedboxes") && !x->dragging)
            check_selection(x);
        else if (sender == x->snapshotObject && attr == VEK_SYM("snapshotvalid"))
            check_selection(x);
        return;
    }
    if (sender == x->targetView && msg == VEK_SYM("startdrag"))
        x->dragging = 1;
    else if (sender == x->targetView && msg == VEK_SYM("enddrag")) {
        x->dragging = 0;
        check_selection(x);
    } else if (sender == x->snapshotObject && msg == VEK_SYM("snapshotlistchanged"))
        check_selection(x);
}

long selected(t_snapshotwindow *x) { return (long)object_attr_getlong(x->listview, VEK_SYM("selectedsnapshot")); }
bool ready(t_snapshotwindow *x) { return x->snapshotObject && x->listview; }

// Ends every action: 0 for done, -1 for nothing to act on. result may be null, which
// sw_deleteselected relies on.
t_vek_err answer(atom *result, long v)
{
    if (result)
        atom_setlong(result, v);
    return VEK_ERR_NONE;
}

/* ---- commands: (action, enabler) pairs ---- */

using Action = t_vek_err (*)(t_snapshotwindow *, symbol *, long, atom *, atom *);
using Enabler = long (*)(t_snapshotwindow *, symbol *);

/* msg with one index; an edit of the list inside the snapshot-edit context */
void send_index(object *o, const char *msg, long i, bool edit)
{
    atom a;
    atom_setlong(&a, i);
    if (edit)
        snapshots_edit(o, msg, 1, &a);
    else
        object_method_typed(o, gensym(msg), 1, &a, nullptr);
}

long en_always(t_snapshotwindow *, symbol *) { return 1; }
long en_title(t_snapshotwindow *x, symbol *cmd)
{
    // Enablers also carry the check mark: the state is set on the command while it is asked
    // whether it is enabled, so it is as fresh as the last query.
    jmenu_command_setstate(cmd, x->view && object_method(x->view, VEK_SYM("hasfocus")) ? 1 : 0);
    return 1;
}
long en_patchersnapshots(t_snapshotwindow *, symbol *cmd)
{
    jmenu_command_setstate(cmd, s_showPatcherSnapshots);
    return 1;
}
// ready() comes first because selected() reads from the list without testing it. Without a
// selection the index is negative and the command is off.
long en_selected(t_snapshotwindow *x, symbol *) { return ready(x) && selected(x) >= 0; }
long en_add(t_snapshotwindow *x, symbol *) { return ready(x) && snapshots_ask(x->snapshotObject, "cansnapshot") != 0; }
long en_object(t_snapshotwindow *x, symbol *) { return x->snapshotObject != nullptr; }
/* Exporting every snapshot and importing files need a receiver. */
long en_exportall(t_snapshotwindow *x, symbol *)
{
    return ready(x) && zgetfn(x->snapshotObject, VEK_SYM("exportallsnapshots")) &&
           snapshots_ask(x->snapshotObject, "getnumsnapshots") > 0;
}
long en_import(t_snapshotwindow *x, symbol *)
{
    return x->snapshotObject && zgetfn(x->snapshotObject, VEK_SYM("importsnapshots"));
}

long en_undo(t_snapshotwindow *x, symbol *cmd)
{
    object *c = (object *)patcherview_get_controller(x->targetView);
    const bool undo = cmd == VEK_SYM("undo");
    // Undo in the sidebar is limited to snapshot steps: if the newest step has another category
    // the command is off, though the patcher could undo it. ac_undo does not test this again.
    return c && object_method(c, gensym(undo ? "canundo" : "canredo")) &&
           (symbol *)object_method(c, gensym(undo ? "topundocategory" : "topredocategory")) == VEK_SYM("snapshotlist");
}

t_vek_err ac_none(t_snapshotwindow *, symbol *, long, atom *, atom *result) { return answer(result, 0); }
t_vek_err ac_close(t_snapshotwindow *x, symbol *, long, atom *, atom *result)
{
    if (x->targetView)
        object_method(x->targetView, VEK_SYM("closesidebar"));
    return answer(result, 0);
}
t_vek_err ac_patchersnapshots(t_snapshotwindow *x, symbol *, long, atom *, atom *result)
{
    s_showPatcherSnapshots = !s_showPatcherSnapshots;
    check_selection(x);
    return answer(result, 0);
}
t_vek_err ac_restore(t_snapshotwindow *x, symbol *, long, atom *, atom *result)
{
    if (!ready(x))
        return answer(result, -1);
    send_index(x->snapshotObject, "restore", selected(x), false);
    return answer(result, 0);
}
t_vek_err ac_snapshot(t_snapshotwindow *x, symbol *, long, atom *, atom *result)
{
    if (!ready(x))
        return answer(result, -1);
    const long i = selected(x);
    // An index of -2 or lower means no row, and the object's current snapshot is taken instead;
    // with row 2 selected the index is simply 2.
    const long index = i <= -2 ? snapshots_ask(x->snapshotObject, "getcurrentsnapshot") : i;
    // One context spans both messages, so taking the snapshot and making it current fall into the
    // same edit. An early return between begin and end would leave the context open.
    eventcontext *ec = eventcontext_begin(2, 772, 0, x->snapshotObject);
    atom a;
    atom_setlong(&a, index);
    object_method_typed(x->snapshotObject, VEK_SYM("snapshot"), 1, &a, nullptr);
    if (zgetfn(x->snapshotObject, VEK_SYM("setcurrentsnapshot")))
        object_method(x->snapshotObject, VEK_SYM("setcurrentsnapshot"), (void *)(t_ptr_int)i);
    eventcontext_end(ec);
    return answer(result, 0);
}
t_vek_err ac_add(t_snapshotwindow *x, symbol *, long, atom *, atom *result)
{
    if (!ready(x))
        return answer(result, -1);
    object *o = x->snapshotObject;
    auto *name = zgetfn(o, VEK_SYM("proposename"))
                     ? (symbol *)object_method(o, VEK_SYM("proposename"), (void *)(t_ptr_int)x->listview->lastselectedrow)
                     : nullptr;
    atom a[2];
    // The new snapshot goes to the end: with 3 snapshots, at 0 to 2, the index sent is 3. The name
    // is proposed from the row selected last.
    atom_setlong(a, snapshots_ask(o, "getnumsnapshots"));
    atom_setsym(a + 1, name ? name : VEK_SYM(""));
    snapshots_edit(o, "addsnapshot", 2, a);
    // The object is asked where the new snapshot ended up, and the list follows its answer and not
    // the index sent above.
    object_attr_setlong(x->listview, VEK_SYM("selectedsnapshot"), snapshots_ask(o, "getcurrentsnapshot"));
    return answer(result, 0);
}
t_vek_err ac_edit(t_snapshotwindow *x, symbol *, long, atom *, atom *result)
{
    if (!ready(x))
        return answer(result, -1);
    // Opens the name of the selected row for editing; the list does the rest, and -1 in the same
    // attribute ends the edit.
    object_attr_setlong(x->listview, VEK_SYM("rowtoedit"), selected(x));
    return answer(result, 0);
}
t_vek_err ac_embed(t_snapshotwindow *x, symbol *, long, atom *, atom *result)
{
    if (!ready(x))
        return answer(result, -1);
    const long i = selected(x);
    // Sends the opposite of the present state, so 0 becomes 1. Arguments of object_method are
    // passed untyped, hence the casts to pointer size. This goes outside the edit context, unlike
    // add and delete.
    if (zgetfn(x->snapshotObject, VEK_SYM("setembedsnapshot")))
        object_method(x->snapshotObject, VEK_SYM("setembedsnapshot"), (void *)(t_ptr_int)i,
                      (void *)(t_ptr_int)!snapshots_ask(x->snapshotObject, "getembedsnapshot", i));
    return answer(result, 0);
}
t_vek_err ac_delete(t_snapshotwindow *x, symbol *, long, atom *, atom *result)
{
    if (!ready(x))
        return answer(result, -1);
    send_index(x->snapshotObject, "deletesnapshot", selected(x), true);
    return answer(result, 0);
}
t_vek_err ac_exportall(t_snapshotwindow *x, symbol *, long, atom *, atom *result)
{
    if (!ready(x))
        return answer(result, -1);
    object_method(x->snapshotObject, VEK_SYM("exportallsnapshots"));
    return answer(result, 0);
}
t_vek_err ac_export(t_snapshotwindow *x, symbol *, long, atom *, atom *result)
{
    if (!ready(x))
        return answer(result, -1);
    atom a;
    atom_setlong(&a, selected(x));
    object_method_typed(x->snapshotObject, VEK_SYM("exportsnapshot"), 1, &a, nullptr);
    return answer(result, 0);
}
t_vek_err ac_import(t_snapshotwindow *x, symbol *, long, atom *, atom *result)
{
    if (!x->snapshotObject)
        return answer(result, -1);
    object_method(x->snapshotObject, VEK_SYM("importsnapshots"));
    return answer(result, 0);
}
t_vek_err ac_undo(t_snapshotwindow *x, symbol *cmd, long, atom *, atom *result)
{
    object *c = (object *)patcherview_get_controller(x->targetView);
    if (!c)
        return answer(result, -1);
    // Both commands share this action, and cmd tells them apart: whatever is not "undo" is a redo.
    object_method(c, cmd == VEK_SYM("undo") ? VEK_SYM("undo") : VEK_SYM("redo"));
    return answer(result, 0);
}

/* ---- methods ---- */

long sw_getautosave(t_snapshotwindow *x)
{
    return x->snapshotObject ? (long)object_attr_getlong(x->snapshotObject, VEK_SYM("autosave")) : 0;
}

void sw_setautosave(t_snapshotwindow *x, long state)
{
    object *o = x->snapshotObject;
    if (!o)
        return;
    /* the patcher controller keeps no autosave step yet: set directly */
    object_attr_setlong(o, VEK_SYM("autosave"), state != 0);
    object_notify(x, VEK_SYM("updateautosavesnapshotstate"), nullptr);
}

long sw_commandvisible(t_snapshotwindow *x, symbol *cmd, long)
{
    if (cmd != VEK_SYM("sidebarpatchersnapshots"))
        return 1;
    // Hides the patcher switch while a box's snapshots are shown, where it would change nothing.
    // It is visible with no object, so that the patcher's snapshots can be turned back on.
    return !x->snapshotObject || object_classname(x->snapshotObject) == VEK_SYM("jpatcher");
}

long sw_updatecommand(t_snapshotwindow *x, symbol *cmd, long *handled)
{
    if (handled)
        *handled = 1;
    return object_commandenabled(x, cmd);
}

void sw_refreshcommands(t_snapshotwindow *x)
{
    if (object *v = x->patcher ? (object *)jpatcher_get_firstview(x->patcher) : nullptr)
        object_method(v, VEK_SYM("commandupdate"));
}

void sw_doubleclicked(t_snapshotwindow *x)
{
    // Tests for a row itself, since a double click does not pass through an enabler as the restore
    // command does.
    if (ready(x) && selected(x) >= 0)
        send_index(x->snapshotObject, "restore", selected(x), false);
}

void sw_deleteselected(t_snapshotwindow *x) { ac_delete(x, nullptr, 0, nullptr, nullptr); }

t_vek_err get_view(t_snapshotwindow *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, x->view); }

} // namespace

VEK_BEGIN_C

void snapshotwindow_initclass(void)
{
    if (s_class)
        return;
    // The list class has to exist first, because build_patcher creates a box of it for each
    // sidebar.
    snapshotlistview_initclass();
    vekclass *c = class_new("snapshotwindow", (method)sw_new, (method)sw_free, sizeof(t_snapshotwindow), nullptr,
                            ATOM_GIMME, 0);
    const std::pair<method, const char *> cant[] = {
        {(method)sw_notify, "notify"},
        {(method)sw_makepatcherview, "makepatcherview"},
        {(method)sw_getautosave, "getautosavesnapshotstate"},
        {(method)sw_setautosave, "setautosavesnapshotstate"},
        {(method)sw_commandvisible, "toolbarcommandvisible"},
        {(method)sw_updatecommand, "updatecommand"},
        {(method)sw_refreshcommands, "refreshcommands"},
        {(method)sw_doubleclicked, "doubleclicked"},
        {(method)sw_deleteselected, "deleteselectedsnapshot"},
    };
    // These are called through object_method with raw arguments that are not checked, so a change
    // to one of the signatures has to be made at its callers too.
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    class_addattr(c, attribute_new("patcherview", VEK_SYM("object"), ATTR_READONLY, (method)get_view, nullptr));
    const struct {
        const char *name;
        Action action;
        Enabler enabler;
    } commands[] = {
        {"closesidebar", ac_close, en_always},
        {"titleenabler", ac_none, en_title},
        {"sidebarpatchersnapshots", ac_patchersnapshots, en_patchersnapshots},
        {"snapshotwindowrestore", ac_restore, en_selected},
        {"snapshotwindowsnapshot", ac_snapshot, en_selected},
        {"snapshotwindowaddsnapshot", ac_add, en_add},
        {"snapshotwindoweditsnapshot", ac_edit, en_selected},
        {"snapshotwindowtoggleembedsnapshot", ac_embed, en_selected},
        {"snapshotwindowdeletesnapshot", ac_delete, en_selected},
        {"exportallsnapshots", ac_exportall, en_exportall},
        {"exportsnapshot", ac_export, en_selected},
        {"importsnapshots", ac_import, en_import},
        {"autosavesnapshotenabler", ac_none, en_object},
        {"undo", ac_undo, en_undo},
        {"redo", ac_undo, en_undo},
    };
    // "titleenabler" and "autosavesnapshotenabler" do nothing when run; they are there for what
    // their enablers report to the toolbar.
    for (const auto &m : commands)
        class_addcommand(c, (method)m.action, (method)m.enabler, nullptr, gensym(m.name));
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
}

VEK_END_C
