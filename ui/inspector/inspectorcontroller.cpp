/* The global inspector controller ("inspectorcontroller"): it follows
 * the selection of the active patcher view (or shows the view's patcher
 * when nothing is selected), rebuilding its inspector as the selection
 * changes; one for each window shows in the window's drawer. Also what it
 * shares with the single inspector (notifications, tab names, search,
 * freeing), the classes and the library's start. */
#include "ui/inspector/inspectorcontroller.h"
#include "ui/inspector/attrvalues.h"
#include "ui/inspector/commands.h"
#include "ui/inspector/editstep.h"
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/jinspector.h"
#include "ui/inspector/preferences.h"
#include "ui/inspector/singleinspector.h"
#include "ui/inspector/tabline.h"
#include "ui/inspector/viewstate.h"
#include "ui/inspector/window.h"

#include "kernel/data/dictionary.h"
#include "kernel/sysmem.h"
#include "kernel/time/defer.h"
#include "patcher/accessors.h"
#include "patcher/objectlist.h"

#include <map>
#include <vector>

namespace {

using namespace inspector;


// Keeps an inspector window's contents in step with what it inspects. Notifications reach
// ctl_notify, which for a changed selection calls checkselection; that compares the selection with
// the held inspectees and has setup rebuild the boxes when they differ. The global, drawer and
// single inspectors share one record type and one notification handler, told apart by the sidebar
// and single flags. The record holds pointers to objects that can be freed before it, so
// ctl_notify clears them on "free" and ctl_free detaches before it frees.
vekclass *s_ctl = nullptr;
inspector_window *s_global = nullptr;

/* The drawer inspectors by their window. */
std::map<object *, inspector_window *> &sidebars()
{
    static std::map<object *, inspector_window *> m;
    return m;
}

void hear_vek(inspector_window *x);

/* A single inspectee keeps the view state under "inspectorstate", with the
 * tab's index, or a single inspector's tab name. */
void store_state(inspector_window *x)
{
    // With several inspectees, or none, there is no one object to keep the state on, so nothing is
    // stored.
    object *one = x->single                                               ? x->target
                  : x->inspectees && objectlist_count(x->inspectees) == 1 ? (object *)objectlist_getfirst(x->inspectees)
                                                                          : nullptr;
    if (!x->inspector || !one)
        return;
    if (_dictionary *d = jinspector_getcachestate(x->inspector)) {
        if (x->single)
            dictionary_appendsym(d, VEK_SYM("tabcategory"), x->category ? x->category : VEK_SYM(""));
        else
            dictionary_appendlong(d, VEK_SYM("tabview"), x->tabindex);
        // The dictionary is kept on the inspected object, not on the controller, so it is still
        // there after drop_boxes has removed the inspector. restore_state looks it up under the
        // same name.
        object_obex_store(one, VEK_SYM("inspectorstate"), d);
    }
}

/* Hidden: the columns are kept for the next inspector, a single inspector's target keeps its state. */
void ctl_patcherview_invis(inspector_window *x, object *view)
{
    if (!x->inspector || !x->inspector->dv)
        return;
    if (x->single) {
        store_state(x);
        return;
    }
    if (x->savedwidths)
        object_free(x->savedwidths);
    jdataview_savecolumnwidths(x->inspector->dv, &x->savedwidths);
    jdataview_obscuring(x->inspector->dv, view);
}

void refresh_toolbars(object *view) { object_method(view, VEK_SYM("refreshtoolbars")); }

// Brings back what store_state kept, for a window with exactly one inspectee. The tab goes first,
// because selectview below works with tabindex, which ctl_notify updates when the tab's
// "activetab" changes.
void restore_state(inspector_window *x)
{
    if (!x->inspector || !x->tab || !x->inspectees || objectlist_count(x->inspectees) != 1)
        return;
    void *found = nullptr;
    if (object_obex_lookup(objectlist_getfirst(x->inspectees), VEK_SYM("inspectorstate"), &found) != VEK_ERR_NONE || !found)
        return;
    auto *d = (_dictionary *)found;
    // Stays -1 when no index was stored, which leaves the tab picked by choose_first_tab.
    t_atom_long tab = -1;
    if (dictionary_getlong(d, VEK_SYM("tabview"), &tab) == VEK_ERR_NONE && tab >= 0)
        object_method(x->tab, VEK_SYM("int"), (void *)(t_ptr_int)tab);
    symbol *filter = nullptr;
    if (dictionary_getsym(d, VEK_SYM("filtertext"), &filter) == VEK_ERR_NONE && filter && *filter->name) {
        jinspector_setfiltertext(x->inspector, filter);
        selectview(x->inspector, x->tabindex);
        if (x->view)
            object_method(x->view, VEK_SYM("setsearchbartext"), filter->name);
    }
    jinspector_restorecachestate(x->inspector, d);
}

void setup(inspector_window *x, object *target, long count, object **objects)
{
    // The same inspectees need no rebuild. A count of 0 does not take this way out, so a caller
    // forces a rebuild by calling once with 0 and then with the objects.
    if (x->inspectees && count && objectlist_matchlist(x->inspectees, count, (void **)objects))
        return;
    // Must come before drop_boxes and before the list is freed, as it reads both the inspector and
    // the inspectees.
    store_state(x);
    drop_boxes(x);
    hear_vek(x);   /* the application object may come after the classes */
    // Moves the attachment along with the target, so ctl_notify hears one target at a time. A null
    // target only detaches the old one.
    if (target != x->target) {
        if (x->target)
            object_detach_byptr(x, x->target);
        x->target = target;
        if (target)
            object_attach_byptr_register(x, target, VEK_SYM("nobox"));
    }
    // The patcher is made once and reused by later rebuilds; ctl_notify clears the pointer when it
    // is freed, and the next setup makes a new one. The fallback rectangle serves while s_rect[2]
    // is 0.
    if (!x->patcher) {
        const double fallback[4] = {200, 200, 500, 400};
        x->patcher = make_patcher(x, s_rect[2] != 0 ? s_rect : fallback,
                                  gensym(x->sidebar ? "inspector" : "inspectorwindow_standalone"));
    }
    // The old list goes before the new one is made, so objects must not point into it.
    if (x->inspectees)
        objectlist_free(x->inspectees);
    x->inspectees = (_objectlist *)objectlist_new(count, (void **)objects);
    if (count && x->patcher) {
        // inspectedpatcher decides whether the objects are handled as boxes or as a patcher, so
        // callers set or clear it before they call setup.
        x->inspector = make_inspector(x, count, objects, !x->inspectedpatcher, s_showattrs);
        if (x->inspector) {
            x->inspector->objtype = 1;
            x->inspector->showsaveable = 1;
            x->inspector->savelasttab = 1;
        }
        make_tab(x);
        choose_first_tab(x);
        set_title(x);
        if (x->savedwidths && x->inspector)
            jdataview_restorecolumnwidths(x->inspector->dv, x->savedwidths);
        // Comes after choose_first_tab, so that a stored tab replaces the default one.
        restore_state(x);
    } else if (x->patcher) {
        jpatcher_set_title(x->patcher, gensym_tr("inspector"));
    }
    layout(x);
    // Deferred, so the toolbars refresh after the rebuild has finished and not in the middle of
    // it.
    if (x->view)
        defer_low(x->view, (method)refresh_toolbars, nullptr, 0, nullptr);
}

// The boxes selected in the view; atoms that hold no object are left out. A null view or a failed
// read gives an empty vector, which checkselection takes as nothing selected.
std::vector<object *> selection_of(object *view)
{
    std::vector<object *> out;
    long ac = 0;
    atom *av = nullptr;
    if (view && object_attr_getvalueof(view, VEK_SYM("selectedboxes"), &ac, &av) == VEK_ERR_NONE)
        for (long i = 0; i < ac; i++)
            if (atom_gettype(av + i) == ATOM_OBJ)
                out.push_back((object *)atom_getobj(av + i));
    sysmem_freeptr(av);
    return out;
}

void forcecheckselection(inspector_window *x) { checkselection(x, 1); }

/* The application object, heard for its "activewindow". */
void hear_vek(inspector_window *x)
{
    if (x->vekobj)
        return;
    if (object *v = (object *)VEK_SYM("vek")->thing; v && object_valid(v)) {
        x->vekobj = v;
        object_attach_byptr(x, v);
    }
}

/* The view of a window's current patcher tab, or null for a window without a patcher view. */
object *window_view(object *window)
{
    object *assoc = window && object_valid(window) ? (object *)object_attr_getobj(window, VEK_SYM("assoc")) : nullptr;
    if (!assoc || !object_valid(assoc) || object_classname(assoc) != VEK_SYM("patcherview"))
        return nullptr;
    // The method answers through the pointer; if it leaves null, the window's own view is used.
    object *tab = nullptr;
    object_method(assoc, VEK_SYM("currenttabpatcherview"), &tab);
    return tab ? tab : assoc;
}

void setactiveview(inspector_window *x, object *view)
{
    if (view != x->target) {
        if (x->target)
            object_detach_byptr(x, x->target);
        x->target = view;
        if (view)
            object_attach_byptr_register(x, view, VEK_SYM("nobox"));
        // A drawer's holder is its key in sidebars(), by which ctl_free finds the entry, so it
        // must not follow the view.
        if (!x->sidebar) {
            x->holder = nullptr;
            if (view)
                object_method(view, VEK_SYM("getholder"), &x->holder);
        }
    }
    checkselection(x, 0);
}

/* The active window changed: its patcher view becomes the target, unless
 * it is the inspector's own, a locked view of some tool, or a colour panel. */
void activewindow(inspector_window *x, object *window)
{
    if (x->sidebar && window != x->holder)
        return;
    // An open value edit is closed first and this window change goes no further; the target stays
    // as it was.
    if (EditStep *step = x->inspector ? edit_step(x->inspector) : nullptr; step && step->isOpen()) {
        step->end();
        return;
    }
    object *view = window_view(window);
    // Coming to the front must not make the inspector inspect itself, so its own view and any view
    // of its own patcher are passed over, as is the view it already follows.
    if (!x->patcher || (view && (view == x->view || view == x->target ||
                                 patcherview_get_patcher(view) == (void *)x->patcher)))
        return;
    if (!view) {
        if (x->sidebar || (x->inspector && x->inspector->modal))
            return;
        if (x->target)
            object_detach_byptr(x, x->target);
        // Cleared before setup runs, so setup sees no change of target and does not detach a
        // second time.
        x->target = nullptr;
        if (!x->sidebar) {
            x->holder = nullptr;
            x->inspectedpatcher = nullptr;
            setup(x, nullptr, 0, nullptr);
        }
        return;
    }
    object *owner = (object *)object_attr_getobj(view, VEK_SYM("owner"));
    object *patcher = (object *)patcherview_get_patcher(view);
    void *panel = nullptr;
    // The target stays when the view is locked and its owner is not a "tarnowner", when the
    // inspector is modal, or when the patcher has a "colorpanel" entry.
    if ((patcherview_get_locked(view) && owner && object_classname(owner) != VEK_SYM("tarnowner")) ||
        (x->inspector && x->inspector->modal) ||
        (patcher && object_obex_lookup(patcher, VEK_SYM("colorpanel"), &panel) == VEK_ERR_NONE && panel))
        return;
    setactiveview(x, view);
}

symbol *attrname_of(void *data) { return data ? (symbol *)object_method(data, VEK_SYM("getname")) : nullptr; }

// Sorts notifications by sender, and each sender's branch ends the call. Some branches free x, so
// nothing may touch x after them.
void ctl_notify(inspector_window *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender == x->inspector) {
        if (msg == VEK_SYM("free"))
            x->inspector = nullptr;
        else if (msg == VEK_SYM("selectedrow") || msg == VEK_SYM("unselected")) {
            if (x->view)
                object_method(x->view, VEK_SYM("commandupdate"));
        }
        return;
    }
    // The window's patcher is going and its boxes go with it. The rectangle is saved while the
    // pointer is still set, and the pointers are then cleared so that ctl_free does not free the
    // patcher again. With inspectees and inspectedpatcher null, the next checkselection finds a
    // difference and rebuilds. A single inspector ends with its window; the other kinds of record
    // stay.
    if (sender == x->patcher && msg == VEK_SYM("free")) {
        save_rect(x);
        x->patcher = nullptr;
        x->tab = x->line = nullptr;
        x->inspector = nullptr;
        x->view = nullptr;
        x->inspectedpatcher = nullptr;
        if (x->inspectees)
            objectlist_free(x->inspectees);
        x->inspectees = nullptr;
        if (x->single)
            object_free(x);
        return;
    }
    if (sender == x->view) {
        if (msg == VEK_SYM("free")) {
            x->view = nullptr;
        } else if (msg == VEK_SYM("attr_modified") && attrname_of(data) == VEK_SYM("rect")) {
            layout(x);
        } else if (msg == VEK_SYM("attr_modified") && attrname_of(data) == VEK_SYM("visible") && patcherview_get_visible(x->view)) {
            // checkselection ignores a drawer whose view is hidden, so selection changes made
            // meanwhile are caught up here.
            checkselection(x, 0);
            layout(x);
        }
        return;
    }
    if (sender == x->vekobj) {
        if (msg == VEK_SYM("free"))
            x->vekobj = nullptr;
        else if (msg == VEK_SYM("attr_modified") && attrname_of(data) == VEK_SYM("activewindow"))
            activewindow(x, (object *)object_attr_getobj(x->vekobj, VEK_SYM("activewindow")));
        return;
    }
    if (sender == x->tab && msg == VEK_SYM("attr_modified") && attrname_of(data) == VEK_SYM("activetab") && x->inspector) {
        x->tabindex = (long)object_attr_getlong(x->tab, VEK_SYM("activetab"));
        // A single inspector's tabs are chosen by name, the others by index. The index is also
        // kept in s_lasttab if the inspector has savelasttab, which setup turns on.
        if (x->single) {
            x->category = object_attr_getsym(x->tab, VEK_SYM("activetabname"));
            selectcategory(x->inspector, x->category);
        } else {
            selectview(x->inspector, x->tabindex);
            if (x->inspector->savelasttab)
                s_lasttab = x->tabindex;
        }
        return;
    }
    if (sender == x->target) {
        if (x->single) {
            if (msg == VEK_SYM("free")) {
                save_rect(x);
                object_free(x);
            }
            return;
        }
        if (msg == VEK_SYM("free")) {
            // The target is already being freed; with the pointer cleared, neither ctl_free nor
            // setup detaches from it. A drawer's record ends with its view, while the global one
            // is emptied and waits for the next view.
            x->target = nullptr;
            if (x->sidebar) {
                object_free(x);
                return;
            }
            x->holder = nullptr;
            setup(x, nullptr, 0, nullptr);
        } else if (msg == VEK_SYM("startdrag")) {
            // Selection changes during a drag are ignored, and "enddrag" checks the selection once
            // for all of them.
            x->dragging = 1;
        } else if (msg == VEK_SYM("enddrag")) {
            x->dragging = 0;
            checkselection(x, 0);
        } else if (msg == VEK_SYM("begintransaction")) {
            x->intransaction = 1;
        } else if (msg == VEK_SYM("endtransaction")) {
            x->intransaction = 0;
            // Changes within a transaction are gathered: three changes of "selectedboxes" set
            // changedduring and lead to one checkselection here. Without a change there is no
            // check.
            if (x->changedduring) {
                x->changedduring = 0;
                checkselection(x, 0);
            }
        } else if (msg == VEK_SYM("attr_modified") && attrname_of(data) == VEK_SYM("selectedboxes")) {
            // Tested before intransaction, so a change during a drag does not set changedduring;
            // "enddrag" takes care of it.
            if (x->dragging)
                return;
            if (x->intransaction) {
                x->changedduring = 1;
                return;
            }
            checkselection(x, 0);
        }
    }
}

// A single inspector's target can name its own common tab; zgetfn asks whether it has the method
// before it is called.
void *ctl_getcommontabname(inspector_window *x)
{
    if (!x->single)
        return gensym_tr("Layout");
    if (x->target && zgetfn(x->target, VEK_SYM("inspector_getcommontabname")))
        return object_method(x->target, VEK_SYM("inspector_getcommontabname"));
    return gensym_tr("Color");
}

void *ctl_getcommontabfiltermethod(inspector_window *x)
{
    if (x->single && x->target && zgetfn(x->target, VEK_SYM("inspector_getcommontabfiltermethod")))
        return object_method(x->target, VEK_SYM("inspector_getcommontabfiltermethod"));
    return nullptr; /* the inspector's own for the tab */
}

void *ctl_viewnameforindex(inspector_window *x, long index)
{
    if (!x->tab)
        return VEK_SYM("");
    long ac = 0;
    atom *av = nullptr;
    // The common tab's name stands in when the index is out of range or the entry is no symbol.
    // With four tabs, index 4 fails index < ac and gives this name.
    symbol *name = x->single ? (symbol *)ctl_getcommontabname(x) : gensym_tr("Layout");
    if (object_attr_getvalueof(x->tab, VEK_SYM("tabs"), &ac, &av) == VEK_ERR_NONE && index >= 0 && index < ac &&
        atom_gettype(av + index) == ATOM_SYM)
        name = atom_getsym(av + index);
    sysmem_freeptr(av);
    return name;
}

long ctl_matchinspectees(inspector_window *x, long count, atom *atoms)
{
    return x->inspectees && objectlist_atom_sameobjects(x->inspectees, count, atoms);
}

void *ctl_getfontview(inspector_window *x) { return x->single ? (void *)x : x->target; }

// The return value is the answer; enabled is optional and is set to 1 whatever the answer.
long ctl_updatecommand(inspector_window *x, symbol *cmd, long *enabled)
{
    if (enabled)
        *enabled = 1;
    return object_commandenabled(x, cmd);
}

/* Plain text, as the toolbar's search field hands it over. */
void performsearch(inspector_window *x, const char *text)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!x->inspector)
        return;
    // Null text counts as an empty filter. The current category or tab is then selected again, so
    // that the rows shown follow the new filter; a single inspector without a category yet uses
    // kAll.
    jinspector_setfiltertext(x->inspector, gensym(text ? text : ""));
    if (x->single)
        selectcategory(x->inspector, x->category ? x->category : gensym_tr(kAll));
    else
        selectview(x->inspector, x->tabindex);
}

} // namespace

namespace inspector {

// Compares the target's selection with what is shown and rebuilds if needed. Selected boxes win;
// with none, the view's patcher is shown, or nothing in a drawer without showpatcher. force
// rebuilds even for the same boxes, but has no effect on the patcher case.
void checkselection(inspector_window *x, long force)
{
    if (!x->target || (x->sidebar && !(x->view && patcherview_get_visible(x->view))))
        return;
    std::vector<object *> boxes = selection_of(x->target);
    if (!boxes.empty()) {
        x->inspectedpatcher = nullptr;
        if (force || !x->inspectees || !objectlist_matchlist(x->inspectees, (long)boxes.size(), (void **)boxes.data())) {
            // The call with 0 stores the old state and empties the list. Without it a forced check
            // on unchanged boxes would end at setup's comparison.
            setup(x, x->target, 0, nullptr);
            setup(x, x->target, (long)boxes.size(), boxes.data());
        }
        return;
    }
    if (x->sidebar && !x->showpatcher) {
        x->inspectedpatcher = nullptr;
        if (x->inspectees && objectlist_count(x->inspectees))
            setup(x, x->target, 0, nullptr);
        return;
    }
    object *p = (object *)patcherview_get_patcher(x->target);
    // Repeated notifications with nothing selected end here, because the patcher is already shown.
    if (!p || x->inspectedpatcher == p)
        return;
    x->inspectedpatcher = p;
    setup(x, x->target, 0, nullptr);
    setup(x, x->target, 1, &p);
}


void ctl_free(inspector_window *x)
{
    if (x->single) {
        // The target is the key in singles(), so the entry is erased before the pointer is
        // cleared.
        singles().erase(x->target);
        if (x->target)
            object_detach_byptr(x, x->target);
        x->target = nullptr;
    }
    if (x->sidebar) {
        auto it = sidebars().find(x->holder);
        // Only an entry that still points to this record is removed.
        if (it != sidebars().end() && it->second == x)
            sidebars().erase(it);
    }
    if (x->vekobj)
        object_detach_byptr(x, x->vekobj);
    // Comes before drop_boxes, as the state is read from the inspector.
    store_state(x);
    drop_boxes(x);
    if (x->target)
        object_detach_byptr(x, x->target);
    // A drawer owns its view. It is detached and the pointer cleared before the view is freed, so
    // its "free" does not come back into ctl_notify.
    if (x->sidebar && x->view) {
        object *v = x->view;
        object_detach_byptr(x, v);
        x->view = nullptr;
        object_free(v);
    }
    if (x->patcher) {
        _jpatcher *p = x->patcher;
        x->patcher = nullptr;
        // Detached first: otherwise the patcher's "free" would reach ctl_notify, which would free
        // a single inspector a second time.
        object_detach_byptr(x, p);
        object_free(p);
    }
    if (x->inspectees)
        objectlist_free(x->inspectees);
    if (x->savedwidths)
        object_free(x->savedwidths);
}

void selectrow(inspector_window *x, symbol *name)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!x->inspector)
        return;
    t_attreditor *row = jinspector_getrow(x->inspector, name);
    if (!row)
        return;
    // The tab is switched before the row is selected, so the selection is made in the resulting
    // view.
    if (!row->inview && x->tab)
        object_method(x->tab, VEK_SYM("int"), (void *)(t_ptr_int)3);
    jdataview_selectrow(x->inspector->dv, row, 1);
}

// The methods the inspector classes have in common. The cast to method hides each signature from
// the compiler, so a changed parameter list must be matched by hand wherever the name is called.
void add_common(vekclass *c)
{
    const std::pair<method, const char *> cant[] = {
        {(method)ctl_notify, "notify"},
        {(method)ctl_getcommontabname, "getcommontabname"},
        {(method)ctl_getcommontabfiltermethod, "getcommontabfiltermethod"},
        {(method)ctl_viewnameforindex, "viewnameforindex"},
        {(method)ctl_matchinspectees, "matchinspectees"},
        {(method)ctl_getfontview, "getfontview"},
        {(method)ctl_updatecommand, "updatecommand"},
        {(method)forcecheckselection, "forcecheckselection"},
        {(method)ctl_patcherview_invis, "patcherview_invis"},
        {(method)performsearch, "performsearch"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    class_addmethod(c, (method)selectrow, "selectrow", ATOM_SYM, 0L);
}

static void make_classes()
{
    // The open functions call jinspector_initclass each time; this test keeps the classes and the
    // global record from being made twice.
    if (s_ctl)
        return;
    vekclass *c = class_new("inspectorcontroller", nullptr, (method)ctl_free, sizeof(inspector_window), nullptr,
                            ATOM_CANT, 0L);
    add_controller_commands(c);
    add_common(c);
    class_register(VEK_SYM("nobox"), c);
    s_ctl = c;
    singleinspector_class();

    s_global = (inspector_window *)object_alloc(s_ctl);
    s_global->tabheight = kTabHeight;
    // A copy, so a later change of s_showpatcher does not reach this record by itself.
    s_global->showpatcher = s_showpatcher;
    hear_vek(s_global);
}

} // namespace inspector

VEK_BEGIN_C

void jinspector_initclass(void)
{
    jdataview_initclass();
    tabline_classes();
    jinspector_class();
    make_classes();
    define_prefs();
    recents_init();
}

object *inspectorcontroller_global(void) { return (object *)s_global; }

object *inspectorcontroller_open(object *view, long count, atom *boxes)
{
    VEK_ASSERT_MAIN_THREAD();
    jinspector_initclass();
    inspector_window *x = s_global;
    /* boxes given as objects; a menu's item number or nothing means the view's selection */
    std::vector<object *> objects;
    for (long i = 0; i < count; i++)
        if (atom_gettype(boxes + i) == ATOM_OBJ && atom_getobj(boxes + i))
            objects.push_back((object *)atom_getobj(boxes + i));
    if (!objects.empty()) {
        x->inspectedpatcher = nullptr;
        setup(x, view, (long)objects.size(), objects.data());
    } else {
        // Sets the new target first, since checkselection reads the selection from x->target and
        // does nothing without one.
        if (view != x->target)
            setup(x, view, 0, nullptr);
        checkselection(x, 0);
    }
    show_window(x);
    return x->view;
}

object *inspectorcontroller_opensidebar(object *view)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!view)
        return nullptr;
    jinspector_initclass();
    object *holder = nullptr;
    object_method(view, VEK_SYM("getholder"), &holder);
    // A view without a holder serves as its own key.
    if (!holder)
        holder = view;
    // Inserts a null entry for a new holder, which is filled in below or erased again if the
    // allocation fails.
    inspector_window *&x = sidebars()[holder];
    if (!x) {
        x = (inspector_window *)object_alloc(s_ctl);
        if (!x) {
            sidebars().erase(holder);
            return nullptr;
        }
        // Set before the first setup, which names the patcher by this flag.
        x->sidebar = 1;
        x->holder = holder;
        x->tabheight = kTabHeight;
        x->showpatcher = s_showpatcher;
        hear_vek(x);
    }
    // A copy of the pointer, because x refers into the map and would dangle if the entry were
    // erased during the calls below.
    inspector_window *c = x;
    std::vector<object *> boxes = selection_of(view);
    if (view != c->target || !c->patcher)
        setup(c, view, 0, nullptr);
    // Boxes are set up directly, since checkselection does nothing for a drawer without a visible
    // view, and show_sidebar comes only afterwards. For the same reason the check for an empty
    // selection waits until the drawer is shown.
    if (!boxes.empty()) {
        c->inspectedpatcher = nullptr;
        setup(c, view, (long)boxes.size(), boxes.data());
    }
    show_sidebar(c);
    if (boxes.empty())
        checkselection(c, 0);
    return c->view;
}

object *inspectorcontroller_sidebar(object *holder)
{
    // Uses find and not the index operator, which would add a null entry for an unknown holder.
    auto it = sidebars().find(holder);
    return it == sidebars().end() ? nullptr : (object *)it->second;
}

t_jinspector *inspectorcontroller_getinspector(object *c) { return c ? ((inspector_window *)c)->inspector : nullptr; }
_jpatcher *inspectorcontroller_getpatcher(object *c) { return c ? ((inspector_window *)c)->patcher : nullptr; }

_jbox *inspectorcontroller_getbox(object *c, long which)
{
    auto *x = (inspector_window *)c;
    if (!x)
        return nullptr;
    // Any value other than 0 and 1 gives the inspector. The cast holds because _jbox is the first
    // member of its record.
    return which == 0 ? x->tab : which == 1 ? x->line : (_jbox *)x->inspector;
}

VEK_END_C
