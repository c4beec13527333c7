/* The document commands of a patcher view and what its window asks of it
 * to save: "saveto" and the file types of the save dialog, "rawwindsave"
 * and "rawwindsaveas" (the patcher's "write" and "writeas"), the command
 * routing ("command", "updatecommand") and the commands undo and redo
 * (their menu text names the step), "togglelock" (the Edit/Lock toggle,
 * checked while the view is unlocked), "zoomin" and "zoomout" (the next
 * step of the view's zoom table).
 *
 * An owner (a console window's controller, say) that saves documents of its
 * own answers "saveto" and the file types itself, with the window's
 * arguments as the window sent them.
 *
 * A command goes to the view that routing names for it (the window's root
 * view for a few), then to that view's owner first when the owner has a
 * method of its name; the view runs it when the owner leaves the result 0,
 * and menus and toolbars follow in one deferred update. While the
 * patcher's controller records an edit no command runs, so an undo step is
 * never split. A save that fails says so in an alert and leaves the
 * patcher dirty; the file on disk stays whole (atomic write). */
#include "app/commands/commands_private.h"
#include "patcher/accessors.h"
#include "environment/shell/alerts.h"
#include "kernel/files/fileformat.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"
#include "ui/menus/jmenu.h"
#include "ui/patcherview/patcherview.h"
#include "ui/windows/jwind.h"

#include <cmath>
#include <cstring>

namespace {

object *owner_of(object *view) { return (object *)object_attr_getobj(view, VEK_SYM("owner")); }

/* The document window whose owner is the view. */
object *window_of(object *view)
{
    for (long i = 0, n = jwind_getcount(); i < n; ++i) {
        object *w = (object *)jwind_getat(i);
        if (w && object_method(w, VEK_SYM("getowner")) == view)
            return w;
    }
    return nullptr;
}

/* ---- saving ---- */

long saveto(object *view, const char *name, short path, long flags)
{
    object *owner = owner_of(view);
    if (owner && zgetfn(owner, VEK_SYM("saveto")))
        return (long)(t_ptr_int)object_method(owner, VEK_SYM("saveto"), (void *)name, (void *)(t_ptr_int)path,
                                              (void *)(t_ptr_int)flags);
    _jpatcher *p = (_jpatcher *)patcherview_get_patcher(view);
    if (!p || !name || !*name)
        return -1;
    t_vek_err err = jpatcher_saveto(p, view, name, path, 1);
    if (err != VEK_ERR_NONE)
        ouchstring(str_tr("Could not save %s (error %ld). The patcher keeps its unsaved changes."), name, (long)err);
    return err;
}

long rawwindsave(object *view)
{
    object *w = window_of(view);
    return w ? (long)(t_ptr_int)object_method(w, VEK_SYM("save")) : -1;
}

long rawwindsaveas(object *view)
{
    object *w = window_of(view);
    return w ? (long)(t_ptr_int)object_method(w, VEK_SYM("saveas")) : -1;
}

long gettypelist(object *view, short *count, t_fourcc **types)
{
    if (!count || !types)
        return -1;
    object *owner = owner_of(view);
    if (owner && zgetfn(owner, VEK_SYM("gettypelist")))
        return (long)(t_ptr_int)object_method(owner, VEK_SYM("gettypelist"), count, types);
    *types = (t_fourcc *)sysmem_newptr(sizeof(t_fourcc));
    if (!*types)
        return -1;
    **types = jpatcher_filetype((_jpatcher *)patcherview_get_patcher(view));
    *count = 1;
    return 0;
}

long getdefext(object *view, char *suffix)
{
    if (!suffix)
        return -1;
    object *owner = owner_of(view);
    if (owner && zgetfn(owner, VEK_SYM("getdefext")))
        return (long)(t_ptr_int)object_method(owner, VEK_SYM("getdefext"), suffix);
    _jpatcher *p = (_jpatcher *)patcherview_get_patcher(view);
    symbol *first = nullptr;
    fileformat_typetofirstsuffix(jpatcher_filetype(p), &first);
    std::strcpy(suffix, first && *first->name ? first->name : ".vekpat");
    const char *loaded = object_attr_getsym(p, VEK_SYM("filename"))->name;
    const char *dot = std::strrchr(loaded, '.');
    if (dot && std::strcmp(dot, ".help") == 0)
        std::strcpy(suffix, ".vekhelp");
    return 0;
}

long getdeftype(object *view, t_fourcc *type)
{
    if (!type)
        return -1;
    object *owner = owner_of(view);
    if (owner && zgetfn(owner, VEK_SYM("getdeftype")))
        return (long)(t_ptr_int)object_method(owner, VEK_SYM("getdeftype"), type);
    *type = jpatcher_filetype((_jpatcher *)patcherview_get_patcher(view));
    return 0;
}

/* ---- routing ---- */

/* Routing flags of commands: 1 sends the command to the root view of the
 * window (the one showing the window's patcher), 2 to the view of the
 * window's current tab. Commands not listed stay with the view. */
enum { ROUTE_ROOTVIEW = 1, ROUTE_TABVIEW = 2 };

long commandflags(symbol *cmd)
{
    static const struct {
        symbol *name;
        long flags;
    } kRoutes[] = {{VEK_SYM("showmappings"), ROUTE_ROOTVIEW}, {VEK_SYM("showsidebarsearch"), ROUTE_ROOTVIEW}};
    for (const auto &r : kRoutes)
        if (r.name == cmd)
            return r.flags;
    return 0;
}

/* The root view for ROUTE_ROOTVIEW, then the view of the current tab for
 * ROUTE_TABVIEW (no command carries it yet). */
object *route(object *view, long flags)
{
    object *target = view;
    if (flags & ROUTE_ROOTVIEW)
        if (object *root = (object *)patcherview_get_rootview(view))
            target = root;
    if ((flags & ROUTE_TABVIEW) && zgetfn(target, VEK_SYM("currenttabpatcherview"))) {
        object *tab = nullptr;
        object_method(target, VEK_SYM("currenttabpatcherview"), &tab);
        if (tab)
            target = tab;
    }
    return target;
}

object *routing_target(object *view, symbol *cmd) { return route(view, commandflags(cmd)); }

/* While the controller records an edit no command runs (the answer is the
 * controller's non-zero state). The owner of the view that takes the
 * command answers first; a result left 0 lets the view run it too. */
t_vek_err command(object *view, symbol *cmd, long argc, atom *argv, atom *result)
{
    _jpatchercontroller *c = (_jpatchercontroller *)patcherview_get_controller(view);
    if (long inside = c ? jpatchercontroller_insidetransaction(c) : 0)
        return (t_vek_err)inside;
    object *target = routing_target(view, cmd);
    atom answer;
    atom_setlong(&answer, 0);
    object *owner = owner_of(target);
    bool handled = false;
    if (owner && zgetfn(owner, cmd)) {
        object_attr_setobj(owner, VEK_SYM("activeview"), target);
        t_vek_err err = object_method_typed(owner, cmd, argc, argv, &answer);
        object_attr_setobj(owner, VEK_SYM("activeview"), nullptr);
        handled = err == VEK_ERR_NONE && atom_getlong(&answer) != 0;
    }
    if (!handled)
        object_handlecommand(target, cmd, argc, argv, &answer);
    if (result)
        *result = answer;
    object_method(target, VEK_SYM("commandupdate"));
    return VEK_ERR_NONE;
}

/* "command" with the command's name first. */
t_vek_err command_message(object *view, symbol *, long argc, atom *argv, atom *result)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return VEK_ERR_GENERIC;
    return command(view, atom_getsym(argv), argc - 1, argv + 1, result);
}

long updatecommand(object *view, symbol *cmd)
{
    object *target = routing_target(view, cmd);
    object *owner = owner_of(target);
    if (owner && zgetfn(owner, VEK_SYM("updatecommand"))) {
        long handled = 0;
        object_attr_setobj(owner, VEK_SYM("activeview"), target);
        long answer = (long)(t_ptr_int)object_method(owner, VEK_SYM("updatecommand"), cmd, &handled);
        object_attr_setobj(owner, VEK_SYM("activeview"), nullptr);
        if (handled)
            return answer;
    }
    return object_commandenabled(target, cmd);
}

/* ---- undo and redo ---- */

/* "Undo Move", or the plain label when no step is named. */
void name_step(symbol *cmd, const char *label, const char *step)
{
    char text[512];
    if (step && *step)
        snprintf(text, sizeof text, "%s %s", label, step);
    else
        snprintf(text, sizeof text, "%s", label);
    jmenu_command_settext(cmd, text);
}

/* The step replays aimed at the view, so what it changes is selected there. */
t_vek_err replay(object *view, atom *result, void (*step)(_jpatchercontroller *))
{
    if (_jpatchercontroller *c = (_jpatchercontroller *)patcherview_get_controller(view)) {
        jpatchercontroller_setpatcherview(c, view);
        step(c);
        jpatchercontroller_setpatcherview(c, nullptr);
    }
    atom_setlong(result, 1);
    return VEK_ERR_NONE;
}

t_vek_err undo(object *view, symbol *, long, atom *, atom *result) { return replay(view, result, jpatchercontroller_undo); }
t_vek_err redo(object *view, symbol *, long, atom *, atom *result) { return replay(view, result, jpatchercontroller_redo); }

long undo_enabled(object *view, symbol *cmd)
{
    _jpatchercontroller *c = (_jpatchercontroller *)patcherview_get_controller(view);
    name_step(cmd, str_tr("Undo"), c ? jpatchercontroller_topundoname(c) : "");
    return c && jpatchercontroller_canundo(c);
}

long redo_enabled(object *view, symbol *cmd)
{
    _jpatchercontroller *c = (_jpatchercontroller *)patcherview_get_controller(view);
    name_step(cmd, str_tr("Redo"), c ? jpatchercontroller_topredoname(c) : "");
    return c && jpatchercontroller_canredo(c);
}

/* ---- the edit/lock toggle ---- */

t_vek_err togglelock(object *view, symbol *, long, atom *, atom *result)
{
    object_attr_setchar(view, VEK_SYM("locked"), !object_attr_getchar(view, VEK_SYM("locked")));
    atom_setlong(result, 1);
    return VEK_ERR_NONE;
}

/* A runtime build keeps patchers locked. */
long togglelock_enabled(object *view, symbol *cmd)
{
    jmenu_command_setstate(cmd, !object_attr_getchar(view, VEK_SYM("locked")));
    return !(vek_target_flags_get() & 0x04);
}

/* ---- zoom ---- */

/* The next zoom of the table above (direction 1) or below (-1) the view's,
 * or 0 when there is none. */
double next_zoom(object *view, int direction)
{
    int count = 0;
    int *values = nullptr;
    patcherview_get_zoomtable(view, &count, &values);
    const double now = object_attr_getfloat(view, VEK_SYM("zoomfactor")) * 100.0;
    double best = 0;
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        const bool beyond = direction > 0 ? v > now + 0.5 : v < now - 0.5;
        if (beyond && (best == 0 || std::fabs(v - now) < std::fabs(best - now)))
            best = v;
    }
    return best / 100.0;
}

void zoom_to(object *view, int direction, atom *result)
{
    if (double z = next_zoom(view, direction))
        patcherview_zoom_keepingview(view, z);
    atom_setlong(result, 1);
}

t_vek_err zoomin(object *view, symbol *, long, atom *, atom *result)
{
    zoom_to(view, 1, result);
    return VEK_ERR_NONE;
}

t_vek_err zoomout(object *view, symbol *, long, atom *, atom *result)
{
    zoom_to(view, -1, result);
    return VEK_ERR_NONE;
}

long zoomin_enabled(object *view, symbol *) { return next_zoom(view, 1) != 0; }
long zoomout_enabled(object *view, symbol *) { return next_zoom(view, -1) != 0; }

struct commandrow {
    const char *name;
    method action, enabler;
};

/* The Edit menu's commands act on the canvas. */
t_vek_err edit(object *view, symbol *cmd, long, atom *, atom *result)
{
    atom_setlong(result, patcherview_edit(view, cmd));
    return VEK_ERR_NONE;
}
long edit_enabled(object *view, symbol *cmd) { return patcherview_edit_enabled(view, cmd); }

const commandrow kCommands[] = {
    {"cut", (method)edit, (method)edit_enabled},
    {"copy", (method)edit, (method)edit_enabled},
    {"copycompressed", (method)edit, (method)edit_enabled},
    {"copyattributes", (method)edit, (method)edit_enabled},
    {"paste", (method)edit, (method)edit_enabled},
    {"contextualpaste", (method)edit, (method)edit_enabled}, /* Paste at the context click */
    {"clr", (method)edit, (method)edit_enabled},
    {"dup", (method)edit, (method)edit_enabled},
    {"selectall", (method)edit, (method)edit_enabled},
    {"undo", (method)undo, (method)undo_enabled},
    {"redo", (method)redo, (method)redo_enabled},
    {"togglelock", (method)togglelock, (method)togglelock_enabled},
    {"zoomin", (method)zoomin, (method)zoomin_enabled},
    {"zoomout", (method)zoomout, (method)zoomout_enabled},
};

const commands_message kMessages[] = {
    {"saveto", (method)saveto, ATOM_CANT},
    {"rawwindsave", (method)rawwindsave, ATOM_CANT},
    {"rawwindsaveas", (method)rawwindsaveas, ATOM_CANT},
    {"gettypelist", (method)gettypelist, ATOM_CANT},
    {"getdefext", (method)getdefext, ATOM_CANT},
    {"getdeftype", (method)getdeftype, ATOM_CANT},
    {"updatecommand", (method)updatecommand, ATOM_CANT},
    {"command", (method)command_message, ATOM_GIMMEBACK},
};

} // namespace

void commands_add_view_messages(vekclass *c)
{
    commands_addmessages(c, kMessages);
    for (const commandrow &r : kCommands)
        class_addcommand(c, r.action, r.enabler, (method)command, gensym(r.name));
}
