/* The patcher view object: the class and its registration, creation and
 * freeing. A view is complete from creation (its canvas has one component
 * per box and cord) and hidden until shown; it links itself into its
 * patcher's view list last, so the patcher never tells a half-made view of
 * a change, and unlinks itself before its window goes. Views are made,
 * shown, told of changes and freed on the main thread only (asserted). */
#include "ui/patcherview/ParameterMappingOverlay.h"
#include "kernel/extensions.h"
#include "ui/patcherview/patcherview_extensions.h"
#include "ui/patcherview/assist.h"
#include "ui/patcherview/patcherview_internal.h"
#include "ui/patcherview/PatcherComponent.h"
#include "environment/simpleprefs.h"
#include "kernel/external.h"
#include "graphics/layer.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Builds and tears down one view of a patcher, and holds the small helpers the rest of the view
// layer shares. Start-up queues the class creation; from then on each new view copies its starting
// state from the patcher, makes its canvas, then its window, and only then joins the patcher's
// view list. The lock and presentation setters share one path: store the field, refresh the
// canvas, schedule a command update and notify the patcher. Freeing releases these parts in an
// order that leaves cleared pointers for the helpers to test.
const vek_class_extensions patcherview_extensions = {"patcherview"};

namespace {

// Null until patcherview_initclass has finished; it serves both as the class that new views are
// allocated from and as the mark that the class exists.
vekclass *s_patcherview_class;
long s_patcherview_instances;

/* Fields that start from the patcher's own settings. */
void init_from_patcher(t_patcherview *x)
{
    _jpatcher *p = x->v_patcher;
    x->v_locked = jpatcher_get_locked(p);
    x->v_presentation = jpatcher_get_presentation(p);
    x->v_enablehscroll = object_attr_getchar(p, VEK_SYM("enablehscroll"));
    x->v_enablevscroll = object_attr_getchar(p, VEK_SYM("enablevscroll"));
    x->v_listwindow = 1;
    x->v_grid = object_attr_getchar(p, VEK_SYM("gridonopen"));
    x->v_gridsnap = object_attr_getchar(p, VEK_SYM("gridsnaponopen"));
    x->v_snaptoobjects = object_attr_getchar(p, VEK_SYM("objectsnaponopen"));
    x->v_toolbarvisible = object_attr_getchar(p, VEK_SYM("toolbarvisible"));
    x->v_toolbarid = object_attr_getsym(p, VEK_SYM("toolbarid"));
    x->v_operateselected = 1;
    // Stays 0 when there is no preferences dictionary, which leaves auto-lock off.
    t_atom_long autolock = 0;
    if (_dictionary *d = simpleprefs_dictionary())
        dictionary_getlong(d, VEK_SYM("autolockunselected"), &autolock);
    x->v_autolockunselected = autolock != 0;
}

/* The canvas starts at the patcher's default rectangle (a help patcher's
 * no further right or down than 100). */
void place_canvas(t_patcherview *x)
{
    _rect r = {0, 0, 400, 300};
    jpatcher_get_defrect(x->v_patcher, &r);
    if (object_attr_getchar(x->v_patcher, VEK_SYM("ishelpfile"))) {
        r.x = std::min(r.x, 100.0);
        r.y = std::min(r.y, 100.0);
    }
    // A canvas is at least 1 by 1: a default rectangle of width 0 gives a width of 1. Only the
    // size is raised this way; the position may be negative.
    x->v_component->setBounds(vek_round(r.x), vek_round(r.y), std::max(1, vek_round(r.width)),
                              std::max(1, vek_round(r.height)));
}

/* The window of the view: a new one of the class named, an existing one
 * given with "jwind", or none for the empty class. */
void make_window(t_patcherview *x, symbol *windowclass, long argc, atom *argv)
{
    // A window passed in belongs to the caller, so v_ownswindow is 0 and patcherview_free leaves
    // it alone.
    if (windowclass == VEK_SYM("jwind") && argc >= 3 && atom_gettype(argv + 2) == ATOM_OBJ) {
        x->v_window = (object *)atom_getobj(argv + 2);
        x->v_ownswindow = 0;
        return;
    }
    if (windowclass == VEK_SYM(""))
        return;
    // The window's arguments are the view itself followed by whatever came after the first two
    // creation atoms. With argc 4 the list has 3 atoms: the view, argv[2] and argv[3]. With argc 1
    // the max keeps the size at 1 instead of 0, so the view always has its slot.
    std::vector<atom> scratch(1 + std::max(0L, argc - 2));
    atom_setobj(scratch.data(), x);
    for (long i = 2; i < argc; ++i)
        scratch[i - 1] = argv[i];
    object *w = (object *)object_new_typed(VEK_SYM("nobox"), windowclass, (long)scratch.size(), scratch.data());
    if (!w)
        return;
    x->v_window = w;
    x->v_ownswindow = 1;
    if (jpatcher_get_parentpatcher(x->v_patcher))
        object_method(w, VEK_SYM("retain"));
    object_obex_storeflags(w, VEK_SYM("#P"), x->v_patcher, 1);
}

} // namespace

/* ---- shared ---- */

void patcherview_schedulecommandupdate(t_patcherview *x)
{
    if (x && x->v_commandupdater)
        qelem_set(x->v_commandupdater);
}

// Asks for the method first, so a patcher that does not know the message is passed over quietly.
void patcherview_tellpatcher(t_patcherview *x, symbol *msg)
{
    if (x && x->v_patcher && zgetfn(x->v_patcher, msg))
        object_method(x->v_patcher, msg);
}

void patcherview_touch(t_patcherview *x, const char *attribute)
{
    if (!x)
        return;
    // the selection summary made earlier in this event may no longer hold
    x->v_selinfocontext = kNoSelinfoContext;
    object_attr_touch(x, gensym(attribute));
    // The hook is a function pointer kept in the symbol's thing field, null while nobody has set
    // it. Comparing 8 characters matches every attribute whose name starts with "selected", not
    // one exact name.
    if (auto follow = (void (*)(SelectionColour *))VEK_SYM("##colorpanel_notify_selection_changed##")->thing;
        follow && x->v_component && !strncmp(attribute, "selected", 8)) follow(x->v_component); /* the colour panel */
}

// Goes from a view to its window and on to that window's owner. When there is no window, or the
// owner is not a patcherview, the answer is x itself, so a non-null x never gives null.
t_patcherview *patcherview_rootview(t_patcherview *x)
{
    if (!x || !x->v_window)
        return x;
    object *assoc = (object *)object_method(x->v_window, VEK_SYM("getowner"));
    return assoc && object_classname(assoc) == VEK_SYM("patcherview") ? (t_patcherview *)assoc : x;
}

// Unlike patcherview_rootview, which trusts its argument, this one checks that the pointer is
// still a valid object and answers null if not.
void *patcherview_get_rootview(void *view)
{
    return view && object_valid(view) ? patcherview_rootview((t_patcherview *)view) : nullptr;
}

void patcherview_setlocked(t_patcherview *x, char locked)
{
    // Reduced to 0 or 1 before the comparison, so a request of 2 on a locked view counts as no
    // change and notifies nobody.
    locked = locked != 0;
    if (locked == x->v_locked)
        return;
    x->v_locked = locked;
    if (x->v_component)
        x->v_component->updateVisibilityOfContent(true);
    patcherview_schedulecommandupdate(x);
    jpatcher_viewnotify(x->v_patcher, x, VEK_SYM("locked"));
}

// Has no test for an unchanged value: setting the same mode again still refreshes the canvas and
// notifies the patcher.
void patcherview_setpresentation(t_patcherview *x, long flag)
{
    if (!x->v_patcher)
        return;
    x->v_presentation = flag != 0;
    if (x->v_component)
        x->v_component->updateVisibilityOfContent(true);
    patcherview_touch(x, "title");
    patcherview_tellpatcher(x, VEK_SYM("notifyvekworkspacechange"));
    patcherview_schedulecommandupdate(x);
    jpatcher_viewnotify(x->v_patcher, x, VEK_SYM("presentation"));
}

// Must run again after either scroll bar field changes, since the viewport keeps its own copy.
// JUCE takes the vertical flag first. Drag scrolling goes off only when both directions are
// disabled.
void patcherview_setscrollbars(t_patcherview *x)
{
    if (!x->v_component)
        return;
    PatcherViewport &v = x->v_component->getViewport();
    v.setScrollBarsEnabled(x->v_enablevscroll != 0, x->v_enablehscroll != 0);
    v.setScrollOnDragMode(x->v_enablehscroll || x->v_enablevscroll ? juce::Viewport::ScrollOnDragMode::nonHover
                                                                     : juce::Viewport::ScrollOnDragMode::never);
}

// ATOM_CANT registers the functions as untyped: arguments reach them as the sender passed them, so
// each caller must match the function's signature.
void patcherview_addmessages(vekclass *c, const patcherview_message *rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        class_addmethod(c, rows[i].fn, rows[i].name, ATOM_CANT, 0);
}

VEK_BEGIN_C

void *patcherview_new(symbol *, long argc, atom *argv)
{
    VEK_ASSERT_MAIN_THREAD();
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ || !jpatcher_is_patcher(atom_getobj(argv)))
        return nullptr;
    // The second atom decides by its type: an object is the owner and the class stays "jwind", a
    // symbol names the window class. So a patcher, an owner and a window object make a view inside
    // that existing window.
    symbol *windowclass = VEK_SYM("jwind");
    object *owner = nullptr;
    if (argc >= 2 && atom_gettype(argv + 1) == ATOM_OBJ)
        owner = (object *)atom_getobj(argv + 1);
    else if (argc >= 2 && atom_gettype(argv + 1) == ATOM_SYM)
        windowclass = atom_getsym(argv + 1);
    auto *x = (t_patcherview *)object_alloc(s_patcherview_class);
    if (!x)
        return nullptr;
    x = (t_patcherview *)object_register(VEK_SYM("nobox"), symbol_unique(), x);
    x->v_patcher = (_jpatcher *)atom_getobj(argv);
    // Paired with the object_detach_byptr in patcherview_free.
    object_attach_byptr_register(x, x->v_patcher, VEK_SYM("nobox"));
    object_obex_storeflags(x, VEK_SYM("#P"), x->v_patcher, 1);
    x->v_owner = owner;
    init_from_patcher(x);
    x->v_findmaster = nullptr;
    x->v_commandupdater = qelem_new(x, (method)patcherview_docommandupdate);

    // The canvas comes before the scroll bar, placement and window steps: the first would return
    // without doing anything and the second would dereference null.
    x->v_component = new PatcherComponent((object *)x->v_patcher, (object *)x);
    patcherview_setscrollbars(x);
    void *assoc = nullptr;
    jpatcher_getassoc(x->v_patcher, &assoc);
    // The patcher's associated object is asked only while the view is unlocked, so it can lock the
    // view but not unlock it. The field is set directly because the view is not yet in the
    // patcher's list and has no one to notify.
    if (!x->v_locked && assoc && zgetfn((object *)assoc, VEK_SYM("adjustlocked")))
        x->v_locked = object_method(assoc, VEK_SYM("adjustlocked"), nullptr, nullptr) != nullptr;
    place_canvas(x);
    make_window(x, windowclass, argc, argv);
    /* a window of its own gets the frame of the window library */
    if (x->v_ownswindow && windowclass == VEK_SYM("jwind") && argc <= 2 && zgetfn(x, VEK_SYM("makeframe")))
        x->v_frame = (juce::Component *)object_method(x, VEK_SYM("makeframe"));
    jpatcher_linkview(x->v_patcher, x);

    x->v_component->init();
    x->v_component->updateVisibilityOfContent(false);
    ++s_patcherview_instances;
    return x;
}

void patcherview_free(t_patcherview *x)
{
    VEK_ASSERT_MAIN_THREAD();
    // Raised before anything is released, so code reached during the teardown can tell that the
    // view is going away.
    x->v_freeing = 1;
    patcherview_invis(x);
    if (x->v_commandupdater)
        qelem_free(x->v_commandupdater);
    // Cleared so that patcherview_schedulecommandupdate, which tests this pointer, does nothing
    // from here on.
    x->v_commandupdater = nullptr;
    patcherview_freeselinfo(x);
    if (x->v_tempwindows) {
        linklist_chuck(x->v_tempwindows);
        x->v_tempwindows = nullptr;
    }
    // The frame came from "makeframe" and goes back through "freeframe", while the canvas still
    // exists.
    if (x->v_frame)
        object_method(x, VEK_SYM("freeframe"), x->v_frame);
    x->v_frame = nullptr;
    delete x->v_component;
    // patcherview_touch and the lock, presentation and scroll bar functions test this pointer and
    // skip their canvas work once it is null.
    x->v_component = nullptr;
    jpatcher_unlinkview(x->v_patcher, x);
    object_detach_byptr(x, x->v_patcher);
    if (x->v_ownswindow && x->v_window)
        object_free(x->v_window);
    x->v_window = nullptr;
    --s_patcherview_instances;
}

void patcherview_initclass(void)
{
    if (s_patcherview_class)
        return;
    boxlayer_initclass(); /* the boxes' drawing layers */
    vekclass *c = class_new("patcherview", (method)patcherview_new, (method)patcherview_free, sizeof(t_patcherview),
                            nullptr, ATOM_GIMME, 0);
    // Tells the class where in t_patcherview the object's attribute and flag storage lives; the
    // offset must follow the struct if its layout changes.
    class_obexoffset_set(c, offsetof(t_patcherview, v_obex));
    patcherview_addattributes(c);
    patcherview_show_messages(c);
    patcherview_notify_messages(c);
    patcherview_geometry_messages(c);
    patcherview_export_messages(c);
    patcherview_access_messages(c);
    patcherview_editcommand_messages(c);
    patcherview_toolbar_messages(c);
    patcherview_insertobj_messages(c);
    patcherview_mapping_messages(c);
    patcherview_group_messages(c);
    patcherview_boxmenu_messages(c);
    patcherview_menu_messages(c);
    patcherview_owner_messages(c);
    class_extensions_run(&patcherview_extensions, c); /* the window frame's messages join here */
    class_register(VEK_SYM("nobox"), c);
    // Set last, once the class is complete and registered; the test at the top then makes further
    // calls return at once.
    s_patcherview_class = c;
}

// Hands out the shared static array itself, not a copy, so callers must neither free nor change
// it. Either output may be null. The count is written by hand and has to change together with the
// table.
void patcherview_get_zoomtable(void *, int *count, int **values)
{
    static int table[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
    if (count)
        *count = 9;
    if (values)
        *values = table;
}

VEK_END_C

void vekpatcherview_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Only queues the step: the class is made when the extensions of "vek" are run, and the class
    // passed to the lambda is not needed. The calls below run immediately.
    class_extend(&vek_vek_extensions, "ui/patcherview: patcherview_initclass", [](vekclass *) { patcherview_initclass(); });
    patcherview_export_register();
    patcherview_snippet_register();
    assist_register();
}
