/* The view's owner and window services: the owner's hooks go first (file
 * types, raw saving, file drags, geometry), the window hears the
 * window-level requests, and the view answers what a window would for a
 * view that has none. */
#include "ui/patcherview/patcherview_internal.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/menus/jmenu.h"
#include "ui/menus/tabmenu.h"
#include "kernel/linklist.h"
#include "kernel/files/fileformat.h"
#include "patcher/jpatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace {

// Finds the owner's method of that name, or null when the view is null, has no owner, or the owner
// lacks the method. Callers test this before they call, so an owner may implement any subset of
// the hooks.
method owner_hook(t_patcherview *x, const char *name)
{
    return x && x->v_owner ? zgetfn(x->v_owner, gensym(name)) : nullptr;
}

void tellwindow(t_patcherview *x, const char *name)
{
    if (x->v_window)
        object_method(x->v_window, gensym(name));
}

long gettypelist(t_patcherview *x, long *count, t_fourcc **types)
{
    // Both outputs are checked before the owner is asked, so an owner's hook may rely on them. A
    // result of 0 means a list was given, -1 that none was.
    if (!count || !types)
        return -1;
    if (owner_hook(x, "gettypelist"))
        return (long)(t_ptr_int)object_method(x->v_owner, VEK_SYM("gettypelist"), x, count, types);
    *types = (t_fourcc *)sysmem_newptr(sizeof(t_fourcc));
    // On failure the count is left untouched, so the caller must look at the result before the
    // list. On success the block belongs to the caller.
    if (!*types)
        return -1;
    **types = jpatcher_filetype(x->v_patcher);
    *count = 1;
    return 0;
}

long getdefext(t_patcherview *x, char *buffer)
{
    if (!buffer)
        return -1;
    // An owner that answers decides the suffix alone; neither the file type nor the loaded file's
    // name is looked at then.
    if (owner_hook(x, "getdefext"))
        return (long)(t_ptr_int)object_method(x->v_owner, VEK_SYM("getdefext"), x, buffer);
    symbol *suffix = nullptr;
    fileformat_typetofirstsuffix(jpatcher_filetype(x->v_patcher), &suffix);
    // A type with no known suffix, or an empty one, falls back to ".vekpat".
    std::strcpy(buffer, suffix && *suffix->name ? suffix->name : ".vekpat");
    symbol *loaded = jpatcher_get_filename(x->v_patcher);
    char ext[64] = "";
    // The loaded file's name overrides the type: a patcher read from "x.help" is offered
    // ".vekhelp". The comparison is exact, so ".HELP" would keep the suffix chosen above.
    if (loaded && fileformat_suffix(loaded->name, ext) && std::strcmp(ext, ".help") == 0)
        std::strcpy(buffer, ".vekhelp");
    return 0;
}

long getdeftype(t_patcherview *x, t_fourcc *type)
{
    // Here the owner is asked first, even with a null type, and has to cope with that itself. The
    // view's own answer skips a null.
    if (owner_hook(x, "getdeftype"))
        return (long)(t_ptr_int)object_method(x->v_owner, VEK_SYM("getdeftype"), x, type);
    if (type)
        *type = jpatcher_filetype(x->v_patcher);
    return 0;
}

long rawsave(t_patcherview *x, long *flag)
{
    // The -1 says that the owner has no raw saving, so the caller can tell this from a result the
    // owner returned.
    if (!owner_hook(x, "rawsave"))
        return -1;
    // Set before the owner is called, so the owner has the last word on the flag.
    if (flag)
        *flag = 1;
    return (long)(t_ptr_int)object_method(x->v_owner, VEK_SYM("rawsave"), flag);
}

void saveto(t_patcherview *, char *, short, long) {}

// The object that stands for the window: the window's own answer, or the view itself when it has
// no window. The answer can be null, so callers that use the object test it first.
object *windtarget(t_patcherview *x)
{
    if (!x->v_window)
        return (object *)x;
    return (object *)object_method(x->v_window, VEK_SYM("getwind"));
}

/* The rectangle saved with the patcher: a full-screen window keeps the size
 * it had before; the bars above the canvas count as the window's. */
void getsaverect(t_patcherview *x, _rect *r, long)
{
    if (!r)
        return;
    object *target = windtarget(x);
    // The view is excluded because it stands in for a missing window and is not asked about full
    // screen. A null target also falls to the ordinary rectangle.
    if (target && target != (object *)x && object_attr_getlong(target, VEK_SYM("fullscreen")))
        jpatcher_get_defrect(x->v_patcher, r);
    else
        patcherview_getrect(x, r);
    if (x->v_frame && zgetfn((object *)x, VEK_SYM("frame_topbarsheight"))) {
        const double bars = (double)(t_ptr_int)object_method(x, VEK_SYM("frame_topbarsheight"));
        // The top moves up by the height of the bars and the height grows by the same amount, so
        // the bottom edge stays put: top 100, height 400 and bars of 30 give top 70, height 430,
        // and the bottom is 500 both times.
        r->y -= bars;
        r->height += bars;
    }
}

void savewindow(t_patcherview *x, void *buffer, symbol *word)
{
    if (x->v_window)
        object_method(x->v_window, VEK_SYM("savewindow"), buffer, word);
}

/* "window" words (the patcher passes them on as typed): with "exec" on a
 * visible view, the hiding and showing the window does now is no closing
 * and no activation. */
void window(t_patcherview *x, symbol *, long argc, atom *argv)
{
    if (argc <= 0 || !argv || !x->v_window)
        return;
    // The old value is kept and put back after the call, not simply cleared, so a "window" message
    // sent from within another one does not end the outer one's state.
    const char kept = x->v_windowexec;
    if (x->v_visible && atom_getsym(argv) == VEK_SYM("exec"))
        x->v_skipactivenotify = x->v_windowexec = 1;
    // The call runs while the flags are set, so code it reaches in the view can tell this hiding
    // and showing from a real closing.
    object_method(x->v_window, VEK_SYM("window"), x->v_patcher, (void *)(t_ptr_int)argc, argv);
    x->v_windowexec = kept;
}

/* The window's own message takes the flag alone. */
void fullscreen(t_patcherview *x, object *, long flag)
{
    if (x->v_window)
        object_method(x->v_window, VEK_SYM("fullscreen"), (void *)(t_ptr_int)flag);
}

// As with fullscreen, the object argument is dropped and the window gets the flag alone.
void topmost(t_patcherview *x, object *, long flag)
{
    if (x->v_window)
        object_method(x->v_window, VEK_SYM("topmost"), (void *)(t_ptr_int)flag);
}

// Goes to the patcher and not to the window, so it also works for a view that has none.
void extension(t_patcherview *x, const char *text, long n)
{
    object_method(x->v_patcher, VEK_SYM("extension"), text, (void *)(t_ptr_int)n);
}

void getwind(t_patcherview *x, object **out)
{
    if (out)
        *out = windtarget(x);
}

long ownerdrawsresizer(t_patcherview *x)
{
    // An owner without the hook counts as one that does not draw the resizer.
    return owner_hook(x, "drawsresizer") ? (long)(t_ptr_int)object_method(x->v_owner, VEK_SYM("drawsresizer")) : 0;
}

void *getsyswind(t_patcherview *x)
{
    return x && x->v_window ? object_method(x->v_window, VEK_SYM("getsyswind")) : nullptr;
}

/* The native window of the view's window, else of the window that shows
 * its canvas (a view inside another patcher's box). */
void nativewindow(t_patcherview *x, void **handle)
{
    if (!handle)
        return;
    *handle = nullptr;
    // The window is first checked for the message, so a window object that does not know it leads
    // to the fallback below.
    if (x->v_window && zgetfn(x->v_window, VEK_SYM("getsyswind")))
        *handle = object_method(x->v_window, VEK_SYM("getsyswind"));
    // The peer belongs to the nearest ancestor with a native window, which for an embedded view is
    // the window around it. A canvas that is not showing leaves the handle null.
    if (!*handle && x->v_component && x->v_component->isShowing())
        if (juce::ComponentPeer *peer = x->v_component->getPeer())
            *handle = peer->getNativeHandle();
}

void moveifoffdisplay(t_patcherview *x) { tellwindow(x, "moveifoffdisplay"); }

void popupmenu(t_patcherview *x, t_jmenu *menu, int px, int py)
{
    // Without a target the menu is not shown at all. For a view with no window the target is the
    // view, so the menu still opens.
    if (object *target = windtarget(x); target && menu)
        jmenu_popup(menu, target, px, py, nullptr);
}

void updatelookandfeel(t_patcherview *x)
{
    if (x->v_owner)
        object_method(x->v_owner, VEK_SYM("updatelookandfeel"));
}

/* ---- file drags the owner takes ---- */

long isinterestedinfiledrag(t_patcherview *x, _pt *p, long argc, atom *argv)
{
    // A view without an owner declines every drag.
    if (!x || !x->v_owner)
        return 0;
    if (owner_hook(x, "isinterestedinfiledrag"))
        return (long)(t_ptr_int)object_method(x->v_owner, VEK_SYM("isinterestedinfiledrag"), x, p,
                                              (void *)(t_ptr_int)argc, argv);
    // An owner that takes drops but has no opinion on single drags is interested in all of them.
    return owner_hook(x, "dropfiles") ? 1 : 0;
}

// Passes one stage of a drag to the owner hook of that name and returns its answer. A missing hook
// gives 0, so an owner may implement "dropfiles" and leave out the others.
long ownerdrag(t_patcherview *x, const char *name, _pt *p, long argc, atom *argv)
{
    if (!owner_hook(x, name))
        return 0;
    return (long)(t_ptr_int)object_method(x->v_owner, gensym(name), x, p, (void *)(t_ptr_int)argc, argv);
}

long dragenter(t_patcherview *x, _pt *p, long c, atom *v) { return ownerdrag(x, "dragenter", p, c, v); }
long dragmove(t_patcherview *x, _pt *p, long c, atom *v) { return ownerdrag(x, "dragmove", p, c, v); }
long dragexit(t_patcherview *x, _pt *p, long c, atom *v) { return ownerdrag(x, "dragexit", p, c, v); }
long dropfiles(t_patcherview *x, _pt *p, long c, atom *v) { return ownerdrag(x, "dropfiles", p, c, v); }

/* A drag over the canvas that it would take: the canvas shows it. */
void dragactive(t_patcherview *x, long on)
{
    if (x->v_component)
        x->v_component->setDragActive(on != 0);
}

/* ---- the window's views and the view's temporary windows ---- */

void rootpatcherview(t_patcherview *x, object **out)
{
    if (out)
        *out = (object *)patcherview_rootview(x);
}

/* The view of the window's current tab: the window's own view without
 * tabs, null when the current tab shows none, this view when the window
 * has no frame. */
void currenttabpatcherview(t_patcherview *x, object **out)
{
    if (!out)
        return;
    t_patcherview *root = patcherview_rootview(x);
    *out = (object *)x;
    // Without a frame there are no tabs to ask about, and the answer stays the view that was
    // asked.
    if (!root || !root->v_frame)
        return;
    *out = (object *)root;
    // The output already holds the window's own view, so a frame without the message leaves that
    // answer. The message may overwrite it, also with null for a tab that shows no view.
    if (zgetfn(root, VEK_SYM("frame_currenttabview")))
        object_method(root, VEK_SYM("frame_currenttabview"), out);
}

void tabmenu(t_patcherview *x, const char *, t_jpopupmenu *menu, _linklist **list)
{
    tabmenu_popup((object *)x, nullptr, menu, list);
}

void tabmenu_result_(t_patcherview *x, const char *, t_jpopupmenu *, long chosen)
{
    tabmenu_result((object *)x, nullptr, nullptr, chosen);
}

void processactive(t_patcherview *x, long active)
{
    if (!x->v_tempwindows)
        return;
    // Any non-zero value counts as active. Each window gets "vis" or "invis" with this view as the
    // argument.
    symbol *message = active ? VEK_SYM("vis") : VEK_SYM("invis");
    // The size is read once before the first window is told. An empty entry is passed over.
    for (long i = 0, n = linklist_getsize(x->v_tempwindows); i < n; ++i)
        if (object *w = (object *)linklist_getindex(x->v_tempwindows, i))
            object_method(w, message, x);
}

long addtempwindow(t_patcherview *x, object *w)
{
    if (!x->v_tempwindows)
        x->v_tempwindows = linklist_new(); /* the windows stay their owners' */
    return linklist_append(x->v_tempwindows, w);
}

void removetempwindow(t_patcherview *x, object *w)
{
    // Takes the window out of the list without freeing it, as the list does not own its windows.
    // If none was ever added there is no list, and nothing happens.
    if (x->v_tempwindows)
        linklist_chuckobject(x->v_tempwindows, w);
}

} // namespace

void *patcherview_getmixerpatcherowner(void *view)
{
    // The owner is looked up on the top patcher, so a view of a nested patcher gives the same
    // answer as one of the patcher at the top.
    _jpatcher *p = view ? ((t_patcherview *)view)->v_patcher : nullptr;
    _jpatcher *top = p ? jpatcher_get_toppatcher(p) : nullptr;
    void *owner = nullptr;
    if (!top || object_obex_lookup(top, VEK_SYM("##mixerpatcherowner##"), &owner) != VEK_ERR_NONE)
        return nullptr;
    // The stored pointer may outlive the object it names, so it is handed out only while the
    // object is still valid.
    return object_valid(owner) ? owner : nullptr;
}

namespace {

// Direct-call messages: the cast to method drops the parameter list, so the compiler no longer
// checks it. A sender must pass exactly the arguments that the function takes after the view, and
// a changed signature means changing every sender.
const patcherview_message s_messages[] = {
    {"rootpatcherview", (method)rootpatcherview},
    {"currenttabpatcherview", (method)currenttabpatcherview},
    {"tabmenu", (method)tabmenu},
    {"tabmenu_result", (method)tabmenu_result_},
    {"processactive", (method)processactive},
    {"addtempwindow", (method)addtempwindow},
    {"removetempwindow", (method)removetempwindow},
    {"gettypelist", (method)gettypelist},
    {"getdefext", (method)getdefext},
    {"getdeftype", (method)getdeftype},
    {"rawsave", (method)rawsave},
    {"saveto", (method)saveto},
    {"getsaverect", (method)getsaverect},
    {"savewindow", (method)savewindow},
    {"fullscreen", (method)fullscreen},
    {"topmost", (method)topmost},
    {"extension", (method)extension},
    {"getwind", (method)getwind},
    {"ownerdrawsresizer", (method)ownerdrawsresizer},
    {"getsyswind", (method)getsyswind},
    {"nativewindow", (method)nativewindow},
    {"moveifoffdisplay", (method)moveifoffdisplay},
    {"popupmenu", (method)popupmenu},
    {"updatelookandfeel", (method)updatelookandfeel},
    {"isinterestedinfiledrag", (method)isinterestedinfiledrag},
    {"dragenter", (method)dragenter},
    {"dragmove", (method)dragmove},
    {"dragexit", (method)dragexit},
    {"dropfiles", (method)dropfiles},
    {"dragactive", (method)dragactive},
};

} // namespace

void patcherview_owner_messages(vekclass *c)
{
    patcherview_addmessages(c, s_messages);
    // Registered apart from the table because it takes its words as a list of atoms, while the
    // table's rows are called with plain arguments.
    class_addmethod(c, (method)window, "window", ATOM_GIMME, 0);
}

long patcherview_owner_rect(t_patcherview *x, const char *hook, _rect *r)
{
    // The hook test also covers a null view. Zero means that the owner has no such hook or
    // declined, and the rectangle is then still the caller's to work out.
    if (!owner_hook(x, hook))
        return 0;
    return (long)(t_ptr_int)object_method(x->v_owner, gensym(hook), x, r);
}
