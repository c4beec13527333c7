/* The drawer controller (see the header). */
#include "ui/patcherwindow/drawercontroller.h"
#include "browser/sidebarsearch/sidebarsearch.h"
#include "environment/preferences.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "parameters/mapping/parammap.h"
#include "ui/console/view/vekwindowcontroller.h"

#include <cstddef>
#include <vector>

namespace {

// Manages the tool views that a patcher window shows in its drawer. A tab click arrives in
// drawercontroller_clicked, where the object associated with the current patcher may take it;
// otherwise the built-in tools are matched by name. A tool's view is made on first use, kept in
// the controller and handed to the window's view, which opens the drawer with it. The controller
// frees most of these views with their patchers when it goes. The drawer width is shared by all
// controllers unless a view has its own, and is also a preference.
struct t_drawercontroller {
    object ob;
    object *view;
    object *consoleview;
    object *inspector;
    object *referenceview;
    object *lessonsview; /* the lessons sidebar's view, its patcher the sidebar's */
    object *mappingsview;
    object *searchview;
    object *snapshotsview; /* the snapshots sidebar's view, its patcher the sidebar's */
    object *activeview;
    symbol *activeviewname;
    vekwindowcontroller *console;   /* the console tool view's controller */
};

vekclass *s_class;
const long kMaxTabs = 514;   /* the tab titles an associated object may give */
// Shared by the attribute, the preference and the exported functions below; 400 holds until one of
// them changes it.
t_atom_long s_globalwidth = 400;
// Filled once at class setup with translated names, and the answer of get_tabs when the associated
// object gives none.
std::vector<symbol *> s_tabs;

// 0 stands for "no width of its own" and is also the answer when the view is missing or no longer
// valid, so callers need one test.
t_atom_long view_width(t_drawercontroller *x)
{
    return x->view && object_valid(x->view) ? object_attr_getlong(x->view, VEK_SYM("drawerwidth")) : 0;
}

// A view with its own width of 300 answers 300; one with 0 answers the shared width, 400 at the
// start.
t_vek_err get_drawerwidth(t_drawercontroller *x, void *, long *ac, atom **av)
{
    const t_atom_long own = view_width(x);
    return atom_answer_long(ac, av, own ? own : s_globalwidth);
}

t_vek_err set_drawerwidth(t_drawercontroller *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    // The shared width changes just when the view has none of its own; otherwise the call succeeds
    // and leaves the value as it was.
    if (!view_width(x))
        s_globalwidth = atom_getlong(av);
    return VEK_ERR_NONE;
}

/* The associated object's "drawertabs" when it has them, else the seven. */
t_vek_err get_tabs(t_drawercontroller *x, void *, long *ac, atom **av)
{
    // The path goes from view to patcher to associated object, and a break in it leads to the
    // built-in list.
    object *p = x->view && object_valid(x->view) ? (object *)object_attr_getobj(x->view, VEK_SYM("patcher")) : nullptr;
    void *assoc = nullptr;
    if (p)
        jpatcher_getassoc((_jpatcher *)p, &assoc);
    if (assoc && object_attr_get((object *)assoc, VEK_SYM("drawertabs"))) {
        long n = 0;
        atom *tabs = nullptr;
        if (object_attr_getvalueof(assoc, VEK_SYM("drawertabs"), &n, &tabs) == VEK_ERR_NONE && n > 0) {
            // Limits the count that is reported; the array itself is passed on as it came.
            n = n < kMaxTabs ? n : kMaxTabs;
            // The caller's old array is released before its pointer is overwritten, as it would be
            // lost otherwise. From here the new array belongs to the caller, so it is not freed
            // here.
            if (*ac && *av)
                sysmem_freeptr(*av);
            *ac = n, *av = tabs;
            return VEK_ERR_NONE;
        }
        // Reached when the associated object's answer failed or was empty; what it may have
        // allocated is not passed on and has to go.
        sysmem_freeptr(tabs);
    }
    char alloc = 0;
    long n = (long)s_tabs.size();
    if (atom_alloc_array(n, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    for (long i = 0; i < n; ++i)
        atom_setsym(*av + i, s_tabs[(size_t)i]);
    *ac = n;
    return VEK_ERR_NONE;
}

// Keeps the attachment in step with the pointer: the old view is detached before the field is
// overwritten, the new one attached after. No argument, or a null object, clears the field.
t_vek_err set_activeview(t_drawercontroller *x, void *, long ac, atom *av)
{
    object *v = ac > 0 && av ? (object *)atom_getobj(av) : nullptr;
    // Setting the same view again must not detach and attach it once more.
    if (v == x->activeview)
        return VEK_ERR_NONE;
    if (x->activeview)
        object_detach_byptr(x, x->activeview);
    x->activeview = v;
    if (v)
        object_attach_byptr(x, v);
    return VEK_ERR_NONE;
}

void *dc_alloc(symbol *, long argc, atom *argv)
{
    auto *x = (t_drawercontroller *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // The first argument is the window's view, as drawercontroller_new passes it. The other fields
    // are not set here, so the code counts on object_alloc to clear them: null means "not made
    // yet" throughout.
    x->view = argc > 0 && argv ? (object *)atom_getobj(argv) : nullptr;
    if (x->view)
        object_attach_byptr(x, x->view);
    return x;
}

/* The tool views go with the controller ("close" to those that take it;
 * the console view with its patcher, whose controller then goes too). */
void dc_free(t_drawercontroller *x)
{
    if (x->activeview)
        object_detach_byptr(x, x->activeview);
    if (x->view)
        object_detach_byptr(x, x->view);
    for (object *v : {x->mappingsview, x->snapshotsview, x->referenceview, x->lessonsview, x->searchview})
        if (v) {
            // The patcher has to be fetched while the view still exists; it is freed after the
            // view that shows it.
            object *patcher = (object *)patcherview_get_patcher(v);
            object_free(v);
            if (patcher)
                object_free(patcher);
        }
    if (x->consoleview) {
        object *patcher = (object *)patcherview_get_patcher(x->consoleview);
        // The console's controller points to this view as well. Its pointer is cleared before the
        // view goes, so it does not keep one to a freed object when it is taken down with the
        // patcher.
        if (x->console && x->console->patcherview == x->consoleview)
            x->console->patcherview = nullptr;
        object_free(x->consoleview);
        if (patcher)
            object_free(patcher);
    }
}

void dc_notify(t_drawercontroller *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg != VEK_SYM("free"))
        return;
    // Two separate tests, because the same object may be both the active view and the window's
    // view.
    if (sender == x->activeview)
        x->activeview = nullptr;
    if (sender == x->view)
        x->view = nullptr;
}

/* The view of the window's current patcher tab (the view itself when it
 * names none). */
object *current_view(t_drawercontroller *x)
{
    object *v = nullptr;
    // The view is asked whether it has the method before it is called, and the answer comes back
    // through v, which stays null otherwise.
    if (x->view && zgetfn(x->view, VEK_SYM("currenttabpatcherview")))
        object_method(x->view, VEK_SYM("currenttabpatcherview"), &v);
    return v ? v : x->view;
}

// Does nothing without a window view or a tool view, so callers may pass what they got.
void show(t_drawercontroller *x, object *toolview)
{
    if (x->view && toolview)
        object_method(x->view, VEK_SYM("opendrawerwithpatcherview"), toolview);
}

/* The console tool: a sidebar console controller's patcher in a view of
 * its own, without a window. */
object *console_view(t_drawercontroller *x)
{
    if (x->consoleview)
        return x->consoleview;
    // The console classes are set up on demand, since the controller below cannot be made before
    // they are registered.
    if (!class_findbyname(VEK_SYM("nobox"), VEK_SYM("vekwindowcontroller"))) {
        vekwindowcontroller_initclass();
        vekviewerbox_initclass();
    }
    object *v = vekwindowcontroller_drawer();
    // Nothing is stored on failure, so the next request tries again.
    if (!v)
        return nullptr;
    // The view's owner is the controller; it is kept for dc_free, which has to cut its link to the
    // view.
    x->console = (vekwindowcontroller *)object_attr_getobj(v, VEK_SYM("owner"));
    x->consoleview = v;
    return v;
}

/* The application-wide width as the preference "drawerwidth". */
t_vek_err pref_getwidth(void *, void *, long *ac, atom **av) { return atom_answer_long(ac, av, s_globalwidth); }

// Unlike the controller's attribute setter, it changes the shared width whatever the views have.
t_vek_err pref_setwidth(void *, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    s_globalwidth = atom_getlong(av);
    return VEK_ERR_NONE;
}

/* Only defined here: the view and the window frame read them by name. */
char s_newshowsdrawer = 1, s_helpshowsdrawer = 1;

void define_preferences()
{
    // Without the preferences class no option is defined, and the static values above keep their
    // defaults.
    if (!preferences_class())
        return;
    preferences_defineoption("newpatchershowsdrawer", "New Patcher Shows Sidebar", "Interface", &s_newshowsdrawer,
                             nullptr, 0);
    preferences_defineoption("helppatchershowsdrawer", "Help Patcher Shows Sidebar", "Interface", &s_helpshowsdrawer,
                             nullptr, 0);
    preferences_define("drawerwidth", "long", "Patcher Drawer Width", nullptr, "Drawer", 0, (method)pref_getwidth,
                       (method)pref_setwidth, PREFERENCES_FLAG_INVISIBLE);
}

} // namespace

VEK_BEGIN_C

void drawercontroller_initclass(void)
{
    // Besides registering the class once, this keeps s_tabs at seven names; a second run would
    // append them again.
    if (s_class)
        return;
    define_preferences();
    // The names are translated symbols. drawercontroller_clicked compares a tab with gensym_tr of
    // the same words by pointer, so a word changed here must be changed there too.
    for (const char *t : {"Inspector", "Reference", "Vek", "Lessons", "Snapshots", "Mappings", "Search"})
        s_tabs.push_back(gensym_tr(t));
    vekclass *c = class_new("drawercontroller", (method)dc_alloc, (method)dc_free, sizeof(t_drawercontroller),
                            nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)dc_notify, "notify", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("activeview", VEK_SYM("object"), 0, nullptr, (method)set_activeview,
                                     (long)offsetof(t_drawercontroller, activeview)));
    class_addattr(c, attr_offset_new("activeviewname", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_drawercontroller, activeviewname)));
    // The list and the width below are computed by their getters, so neither has a field in the
    // struct.
    class_addattr(c, attribute_new("tabs", VEK_SYM("symbol"), ATTR_READONLY, (method)get_tabs,
                                   nullptr));
    class_addattr(c, attribute_new("drawerwidth", VEK_SYM("long"), 0, (method)get_drawerwidth, (method)set_drawerwidth));
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
}

// Chooses the inspector when the view has its "dialog" command enabled, and "Vek" otherwise, also
// for a null controller or one without a view.
symbol *drawercontroller_defaulttab(object *controller)
{
    auto *x = (t_drawercontroller *)controller;
    return gensym_tr(x && x->view && object_commandenabled(x->view, VEK_SYM("dialog")) ? "Inspector" : "Vek");
}

void drawercontroller_clicked(object *controller, symbol *tab)
{
    auto *x = (t_drawercontroller *)controller;
    if (!x || !tab)
        return;
    // Works on the current patcher tab, which may differ from the window's own view.
    object *tabview = current_view(x);
    void *assoc = nullptr;
    if (_jpatcher *p = tabview ? (_jpatcher *)patcherview_get_patcher(tabview) : nullptr)
        jpatcher_getassoc(p, &assoc);
    // The associated object comes first, so it can replace a built-in tab or serve tabs of its
    // own. The name is stored before it is asked; a nonzero handled ends the click, while 0 goes
    // on to the built-in tools.
    if (assoc) {
        x->activeviewname = tab;
        long handled = 0;
        if (zgetfn((object *)assoc, VEK_SYM("drawertabclicked")))
            object_method(assoc, VEK_SYM("drawertabclicked"), tabview, tab, &handled);
        if (handled)
            return;
    }
    if (tab == gensym_tr("Inspector")) {
        /* the inspector library gives the view "opensidebarinspector" */
        x->activeviewname = tab;
        // Stays null when the view lacks the method, which also clears the inspector remembered
        // from an earlier click.
        object *shown = nullptr;
        if (tabview && zgetfn(tabview, VEK_SYM("opensidebarinspector")))
            object_method(tabview, VEK_SYM("opensidebarinspector"), &shown);
        x->inspector = shown;
    } else if (tab == gensym_tr("Reference")) {
        drawercontroller_reference(controller);
    } else if (tab == gensym_tr("Snapshots")) {
        drawercontroller_snapshots(controller);
    } else if (tab == gensym_tr("Lessons")) {
        drawercontroller_lessons(controller);
    } else if (tab == gensym_tr("Search")) {
        drawercontroller_search(controller);
    } else if (tab == gensym_tr("Vek")) {
        // The name changes after the view was obtained, so a console that cannot be made leaves
        // the former tab name in place.
        if (object *v = console_view(x)) {
            x->activeviewname = tab;
            show(x, v);
        }
    }
}

void drawercontroller_reference(object *controller)
{
    auto *x = (t_drawercontroller *)controller;
    if (!x)
        return;
    // Set before the view is known to exist, so the tab counts as chosen even when the drawer is
    // then deactivated below.
    x->activeviewname = gensym_tr("Reference");
    /* the reference sidebar, made by class name when its library is linked */
    if (!x->referenceview && x->view && class_findbyname(VEK_SYM("nobox"), VEK_SYM("refbarwindow"))) {
        atom args[4];
        atom_setsym(args, VEK_SYM(""));
        atom_setsym(args + 1, VEK_SYM(""));
        atom_setlong(args + 2, 0);
        atom_setobj(args + 3, x->view);
        object *sidebar = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("refbarwindow"), 4, args);
        // The sidebar object itself is not kept; the view it names is stored, and dc_free releases
        // that view and its patcher.
        x->referenceview = sidebar ? (object *)object_attr_getobj(sidebar, VEK_SYM("view")) : nullptr;
    }
    // Covers both a class that is not registered and a sidebar that gave no view: the window is
    // told to deactivate the drawer's view.
    if (!x->referenceview) {
        if (x->view)
            object_method(x->view, VEK_SYM("deactivatedrawerview"), x->view);
        return;
    }
    show(x, x->referenceview);
}

// Follows the same course as the reference tool: name first, view made once, drawer deactivated
// when there is none. Its sidebar takes the window's view as the single argument.
void drawercontroller_lessons(object *controller)
{
    auto *x = (t_drawercontroller *)controller;
    if (!x)
        return;
    x->activeviewname = gensym_tr("Lessons");
    /* the lessons sidebar, made by class name when its library is linked */
    if (!x->lessonsview && x->view && class_findbyname(VEK_SYM("nobox"), VEK_SYM("lessonbrowser"))) {
        atom a;
        atom_setobj(&a, x->view);
        object *sidebar = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("lessonbrowser"), 1, &a);
        x->lessonsview = sidebar ? (object *)object_attr_getobj(sidebar, VEK_SYM("view")) : nullptr;
    }
    if (!x->lessonsview) {
        if (x->view)
            object_method(x->view, VEK_SYM("deactivatedrawerview"), x->view);
        return;
    }
    show(x, x->lessonsview);
}

void drawercontroller_mappings(object *controller)
{
    auto *x = (t_drawercontroller *)controller;
    if (!x)
        return;
    // The view is made from the patcher that is current at this first call; later calls show the
    // stored one.
    if (!x->mappingsview) {
        object *tabview = current_view(x);
        void *patcher = tabview ? patcherview_get_patcher(tabview) : nullptr;
        if (!patcher)
            return;
        // Comes before the window is fetched, as the next call asks for the window that belongs to
        // the same patcher.
        parameter_map_showmappings(patcher);
        object *window = parameter_map_getwindow(patcher);
        object *v = window && zgetfn(window, VEK_SYM("makepatcherview"))
                        ? (object *)object_method(window, VEK_SYM("makepatcherview"), (void *)1)
                        : nullptr;
        // Returning here leaves both the stored view and the active name as they were, so a later
        // call starts afresh.
        if (!v)
            return;
        x->mappingsview = v;
        // Stores the window with the view under this key, so that it can be found from the view.
        object_obex_storeflags(v, VEK_SYM("##mappingswindow##"), window, OBEX_STORE_REFERENCE);
    }
    x->activeviewname = gensym_tr("Mappings");
    show(x, x->mappingsview);
}

void drawercontroller_snapshots(object *controller)
{
    auto *x = (t_drawercontroller *)controller;
    if (!x)
        return;
    // The sidebar gets a null object and the window's view as arguments, and its view is read from
    // "patcherview", not from "view" as with the reference and lessons sidebars.
    if (!x->snapshotsview && x->view) {
        atom args[2];
        atom_setobj(args, nullptr);
        atom_setobj(args + 1, x->view);
        object *sidebar = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("snapshotwindow"), 2, args);
        x->snapshotsview = sidebar ? (object *)object_attr_getobj(sidebar, VEK_SYM("patcherview")) : nullptr;
        // Leaves before the name is set and without touching the drawer, unlike the reference and
        // lessons tools.
        if (!x->snapshotsview)
            return;
    }
    x->activeviewname = gensym_tr("Snapshots");
    show(x, x->snapshotsview);
}

void drawercontroller_search(object *controller)
{
    auto *x = (t_drawercontroller *)controller;
    if (!x)
        return;
    // Needs no window view to be made; show still needs one to open the drawer.
    if (!x->searchview)
        x->searchview = sidebarsearch_create_and_make_view();
    if (!x->searchview)
        return;
    x->activeviewname = gensym_tr("Search");
    show(x, x->searchview);
}

// Just reports the stored view and makes none, so the answer is null until the console tool has
// been used.
object *drawercontroller_consoleview(object *controller)
{
    return controller ? ((t_drawercontroller *)controller)->consoleview : nullptr;
}

object *drawercontroller_new(object *view)
{
    // The class has to be registered before it is looked up by name below; after the first time
    // the call returns at once.
    drawercontroller_initclass();
    atom a;
    atom_setobj(&a, view);
    return (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("drawercontroller"), 1, &a);
}

t_atom_long drawercontroller_globalwidth(void) { return s_globalwidth; }
// Sets the shared width directly, without the test for a view's own width that the attribute
// setter makes.
void drawercontroller_setglobalwidth(t_atom_long width) { s_globalwidth = width; }

VEK_END_C
