/* The commands of the inspector windows on the selected row (freeze,
 * revert, the defaults, copy and paste, reference, ...) and their enablers. */
#include "ui/inspector/commands.h"
#include "ui/inspector/attreditor.h"
#include "ui/inspector/editstep.h"
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/inspectorcontroller.h"
#include "ui/inspector/jinspector.h"
#include "ui/inspector/preferences.h"
#include "ui/inspector/window.h"

#include "kernel/appinterfaces.h"
#include "kernel/sysmem.h"
#include "patcher/accessors.h"
#include "patcher/attrdefaults.h"
#include "style/style.h"
#include "ui/console/reveal.h"
#include "ui/menus/jmenu.h"
#include "patcher/objectlist.h"

#include <cstdio>
#include <vector>

namespace inspector {
namespace {

// Null when the window has no inspector or no row is selected. A non-null row therefore also
// proves that x->inspector is set, and the commands below use x->inspector after testing the row
// alone.
t_attreditor *selected_row(inspector_window *x)
{
    t_attreditor *row = nullptr;
    if (x->inspector)
        object_method(x->inspector, gensym("getselected"), &row);
    return row;
}

std::vector<object *> objects_of(t_attreditor *row)
{
    std::vector<object *> out;
    long n = 0;
    atom *av = nullptr;
    objectlist_toatoms(row->objects, &n, &av);
    for (long i = 0; i < n; i++)
        out.push_back((object *)atom_getobj(av + i));
    sysmem_freeptr(av);
    return out;
}

bool any_frozen(t_attreditor *row)
{
    for (object *o : objects_of(row))
        if (object_attr_frozen(o, row->name))
            return true;
    return false;
}

void set_all(inspector_window *x, t_attreditor *row, long ac, atom *av)
{
    jinspector_editvalue(x->inspector, row, ac, av);
    if (x->inspector)
        jdataview_redrawcell(x->inspector->dv, gensym("value"), row);
}

t_vek_err cmd_addattr(inspector_window *x, symbol *, long, atom *, atom *)
{
    if (!x->inspector)
        return VEK_ERR_NONE;
    char name[64];
    // The counter belongs to the inspector and goes up with each use: at 3 it names
    // untitled_attr_3, and the next call untitled_attr_4.
    std::snprintf(name, sizeof name, "untitled_attr_%ld", x->inspector->untitled++);
    objectlist_addattr(x->inspector->inspectees, gensym(name), gensym("atom"), 0, 0, nullptr);
    if (t_attreditor *row = attreditor_new(x->inspector, x->inspector->inspectees, gensym(name), 1, 0)) {
        x->inspector->state->categories[category_of(row)];
        selectview(x->inspector, x->tabindex);
    }
    return VEK_ERR_NONE;
}

t_vek_err cmd_freeze(inspector_window *x, symbol *cmd, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    if (!row)
        return VEK_ERR_NONE;
    // "freeze" is a toggle over the whole row: if even one object is frozen it unfreezes them all,
    // otherwise it freezes them all. With one of three frozen, the first call leaves none frozen
    // and the second freezes three. "unfreeze" gives false in either case.
    bool on = cmd == gensym("freeze") && !any_frozen(row);
    for (object *o : objects_of(row))
        object_attr_freeze(o, row->name, on);
    jdataview_redrawrow(x->inspector->dv, row);
    return VEK_ERR_NONE;
}

t_vek_err cmd_revert(inspector_window *x, symbol *, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    if (row && row->revert) {
        // The values are copied so that the edit does not read from row->revert, which belongs to
        // the row being changed.
        std::vector<atom> v(row->revert, row->revert + row->revertcount);
        set_all(x, row, (long)v.size(), v.data());
    }
    return VEK_ERR_NONE;
}

/* The value "setdefault", "setnameddefault" or "setfrozen" brings back; false when there is none. */
bool tool_value(t_attreditor *row, symbol *cmd, long *ac, atom **av)
{
    // The objects are tried in order until one supplies a non-empty value. That search covers the
    // whole row for "setfrozen" and "setnameddefault"; "setdefault" gets as far as the first
    // object and returns there, with or without a value.
    for (object *o : objects_of(row)) {
        if (cmd == gensym("setfrozen")) {
            if (object_attr_frozen(o, row->name) &&
                patcher_attr_getvalue_frozen(o, row->name, 1, ac, av) == VEK_ERR_NONE && *ac > 0)
                return true;
            continue;
        }
        char mustfree = 0;
        if (interface_defaults_attr_getvalueof(o, row->name, ac, av, &mustfree) == VEK_ERR_NONE && *ac > 0)
            return true;
        if (cmd == gensym("setnameddefault"))
            continue;
        _dictionary *proto = dictionary_prototypefromclass(object_class(o));
        if (proto && dictionary_getatoms_ext(proto, row->name, 0, ac, av) == VEK_ERR_NONE && *ac > 0) {
            // The dictionary keeps its own atoms, so a sysmem block is filled for the caller to
            // free. The values pass through a vector because *av is overwritten by the new block
            // before they are written to it.
            std::vector<atom> copy(*av, *av + *ac);
            *av = (atom *)sysmem_newptr((long)sizeof(atom) * *ac);
            std::copy(copy.begin(), copy.end(), *av);
            return true;
        }
        return false;
    }
    return false;
}

/* "setdefault" on objects that all have a style: they inherit the attribute
 * from it again, one undoable step. */
bool reinherit(inspector_window *x, t_attreditor *row)
{
    if (!objectlist_allhavestyle(row->objects))
        return false;
    /* the undo steps go to the patcher of the first inspectee (or the patcher itself) */
    object *first = (object *)objectlist_getfirst(x->inspector->inspectees);
    // A patcher stands for itself and a box for its patcher; for anything else the controller
    // remains null.
    object *p = first && object_classname(first) == gensym("jpatcher") ? first
                : jbox_isbox(first)                               ? (object *)jbox_get_patcher((_jbox *)first)
                                                                  : nullptr;
    void *controller = p ? jpatcher_get_controller((_jpatcher *)p) : nullptr;
    {
        // The inner block ends the life of edit before the redraw, so the inherited marks are set
        // inside one edit and the cell is drawn from the finished state.
        ValueEdit edit(x->inspector, row);
        objectlist_setinherited(row->objects, row->name, controller, nullptr);
        // A style can know the attribute under another name. Where such a mapping exists the
        // mapped attribute is marked as inherited too, object by object.
        for (object *o : objects_of(row))
            if (symbol *mapped = interface_object_attr_attrname_forstylemap(o, row->name))
                object_attr_setinherited(o, mapped, 1, 1);
    }
    jdataview_redrawcell(x->inspector->dv, gensym("value"), row);
    return true;
}

// One action serves three commands and tells them apart by cmd. For "setdefault" the order is the
// dynamic colour default of the first object, inheritance from the style, then the defaults that
// tool_value finds; the first that applies ends the command. The other two go straight to
// tool_value.
t_vek_err cmd_tool(inspector_window *x, symbol *cmd, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    long ac = 0;
    atom *av = nullptr;
    if (row && cmd == gensym("setdefault")) {
        object *first = (object *)objectlist_getfirst(row->objects);
        if (object_attr_dynamiccolor_getdefaultatoms(first, row->name, &ac, &av) == VEK_ERR_NONE && ac > 0) {
            set_all(x, row, ac, av);
            sysmem_freeptr(av);
            return VEK_ERR_NONE;
        }
        // An unsuccessful lookup may still have set av or ac, so both are reset before tool_value
        // uses them again.
        sysmem_freeptr(av);
        av = nullptr;
        ac = 0;
        if (reinherit(x, row))
            return VEK_ERR_NONE;
    }
    if (row && tool_value(row, cmd, &ac, &av))
        set_all(x, row, ac, av);
    sysmem_freeptr(av);
    return VEK_ERR_NONE;
}

t_vek_err cmd_copyattribute(inspector_window *x, symbol *, long, atom *, atom *)
{
    jinspector_copy(x->inspector, selected_row(x));
    return VEK_ERR_NONE;
}

t_vek_err cmd_paste(inspector_window *x, symbol *, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    if (!row)
        return VEK_ERR_NONE;
    object *clip = (object *)object_new_typed(gensym("nobox"), gensym("clipboard"), 0, nullptr);
    if (!clip)
        return VEK_ERR_NONE;
    _dictionary *d = nullptr;
    object_method(clip, gensym("todictionary"), &d);
    object *attrs = nullptr;
    // Copied attributes take precedence over text: cell text is pasted when the clipboard yields
    // no "attributes" dictionary and the cell has a text selection.
    if (d && dictionary_getdictionary(d, gensym("attributes"), &attrs) == VEK_ERR_NONE && attrs)
        jinspector_paste(x->inspector, row, (_dictionary *)attrs);
    else if (jdataview_iscelltextselected(x->inspector->dv, 1))
        jdataview_cellpaste(x->inspector->dv);
    // attrs is part of d, so d is freed after the paste has read it.
    if (d)
        object_free(d);
    object_free(clip);
    return VEK_ERR_NONE;
}

t_vek_err cmd_showattrs(inspector_window *x, symbol *, long, atom *, atom *)
{
    if (!x->inspector)
        return VEK_ERR_NONE;
    // The new state is the opposite of what the column shows now, not of s_showattrs, which is
    // then brought in line with it.
    long on = !jdataview_colname_getvisible(x->inspector->dv, gensym("attrname"));
    jdataview_colname_setvisible(x->inspector->dv, gensym("attrname"), on);
    s_showattrs = on;
    return VEK_ERR_NONE;
}

t_vek_err cmd_showheader(inspector_window *x, symbol *, long, atom *, atom *)
{
    if (!x->inspector)
        return VEK_ERR_NONE;
    // A height of 0 is a hidden header. From 24 the toggle goes to 0, and from 0 to 24;
    // en_showheader uses the same test for its check mark.
    s_showheader = jdataview_getcolumnheaderheight(x->inspector->dv) == 0;
    jdataview_setcolumnheaderheight(x->inspector->dv, s_showheader ? 24 : 0);
    return VEK_ERR_NONE;
}

t_vek_err cmd_forward(inspector_window *x, symbol *cmd, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    if (x->target)
        object_method(x->target, cmd, row ? row->name : gensym(""));
    return VEK_ERR_NONE;
}

t_vek_err cmd_removeattr(inspector_window *x, symbol *, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    // Attributes that come with the class are refused. The test looks at the first inspectee, as
    // in en_removeattr.
    if (!row || !object_attr_instanceattr(objectlist_getfirst(x->inspector->inspectees), row->name))
        return VEK_ERR_NONE;
    // Deleting the attribute can take its row away, so the name is saved first and the row looked
    // up again instead of being reused.
    symbol *name = row->name;
    objectlist_deleteattr(x->inspector->inspectees, name);
    if ((row = jinspector_getrow(x->inspector, name)))
        jinspector_droprow(x->inspector, row);
    return VEK_ERR_NONE;
}

t_vek_err cmd_reveal(inspector_window *x, symbol *, long, atom *, atom *)
{
    if (!x->inspector)
        return VEK_ERR_NONE;
    long n = 0;
    atom *av = nullptr;
    objectlist_toatoms(x->inspector->inspectees, &n, &av);
    std::vector<void *> objects;
    for (long i = 0; i < n; i++)
        objects.push_back(atom_getobj(av + i));
    sysmem_freeptr(av);
    if (!objects.empty())
        object_show((long)objects.size(), objects.data(), nullptr);
    return VEK_ERR_NONE;
}

/* "undo" and "redo" are the target view's. */
t_vek_err cmd_forwardtarget(inspector_window *x, symbol *cmd, long, atom *, atom *result)
{
    // The target can have been freed while the inspector is open, hence the validity test. A
    // caller that asked for a result gets -1 in that case.
    if (!x->target || !object_valid(x->target)) {
        if (result)
            atom_setlong(result, -1);
        return VEK_ERR_NONE;
    }
    return object_method_typed(x->target, cmd, 0, nullptr, result);
}

t_vek_err cmd_cut(inspector_window *x, symbol *, long, atom *, atom *)
{
    if (selected_row(x) && jdataview_iscelltextselected(x->inspector->dv, 0))
        jdataview_cellcut(x->inspector->dv);
    return VEK_ERR_NONE;
}

/* The reference page of the selected attribute, shown by the application. */
t_vek_err cmd_attrref(inspector_window *x, symbol *, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    object *first = row ? (object *)objectlist_getfirst(x->inspector->inspectees) : nullptr;
    object *app = (object *)gensym("vek")->thing;
    if (!first || !app || !zgetfn(app, gensym("showdoc")))
        return VEK_ERR_NONE;
    // A patcher is documented as "patcher". For a box, the class of the object inside it names the
    // page, or the box's own class when it holds none: class foo gives foo.vekref.xml.
    symbol *name = gensym("patcher");
    if (!x->inspectedpatcher) {
        object *o = (object *)jbox_get_object((_jbox *)first);
        name = o ? object_classname(o) : object_classname(first);
    }
    char file[512];
    std::snprintf(file, sizeof file, "%s.vekref.xml", name->name);
    atom av[3];
    atom_setsym(av, gensym(file));
    atom_setsym(av + 1, gensym("reference"));
    atom_setsym(av + 2, row->name);
    typedmess(app, gensym("showdoc"), 3, av);
    return VEK_ERR_NONE;
}

/* An object that sets the selected attribute of the first box, selected. */
t_vek_err cmd_makeselectedattr(inspector_window *x, symbol *, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    auto *box = row && x->target ? (_jbox *)objectlist_getfirst(x->inspector->inspectees) : nullptr;
    _jpatcher *p = box ? (_jpatcher *)patcherview_get_patcher(x->target) : nullptr;
    if (!p)
        return VEK_ERR_NONE;
    if (_jbox *made = attreditor_makeobject(row, p, box)) {
        atom a;
        atom_setobj(&a, made);
        object_attr_setvalueof(x->target, gensym("selectedboxes"), 1, &a);
    }
    return VEK_ERR_NONE;
}

t_vek_err cmd_sidebarpatcher(inspector_window *x, symbol *, long, atom *, atom *)
{
    x->showpatcher = !x->showpatcher;
    s_showpatcher = x->showpatcher;
    checkselection(x, 0);
    return VEK_ERR_NONE;
}

t_vek_err cmd_closesidebar(inspector_window *x, symbol *, long, atom *, atom *)
{
    object *root = nullptr;
    if (x->target && object_valid(x->target))
        object_method(x->target, gensym("rootpatcherview"), &root);
    if (root)
        object_method(root, gensym("closepatcherdrawer"));
    return VEK_ERR_NONE;
}

// Action for commands that are registered for the sake of their enabler: the table pairs it with
// en_always and en_title.
t_vek_err cmd_nothing(inspector_window *, symbol *, long, atom *, atom *) { return VEK_ERR_NONE; }

long settable(t_attreditor *row) { return row && object_attr_usercanset(objectlist_getfirst(row->objects), row->name); }

long en_shown(inspector_window *x, symbol *) { return x->inspector != nullptr; }
long en_always(inspector_window *, symbol *) { return 1; }
long en_removeattr(inspector_window *x, symbol *)
{
    t_attreditor *row = selected_row(x);
    return row && object_attr_instanceattr(objectlist_getfirst(x->inspector->inspectees), row->name);
}
long en_forwardtarget(inspector_window *x, symbol *cmd)
{
    return x->target && object_valid(x->target) && object_commandenabled(x->target, cmd);
}
long en_cut(inspector_window *x, symbol *)
{
    return selected_row(x) && jdataview_iscelltextselected(x->inspector->dv, 0);
}
long en_makeselectedattr(inspector_window *x, symbol *) { return selected_row(x) && !x->inspectedpatcher; }
long en_sidebarpatcher(inspector_window *x, symbol *cmd)
{
    // The check mark is set whenever the enabler is asked, so the menu follows showpatcher without
    // cmd_sidebarpatcher having to update it.
    jmenu_command_setstate(cmd, x->showpatcher);
    return 1;
}
long en_closesidebar(inspector_window *x, symbol *) { return x->sidebar; }
long en_title(inspector_window *x, symbol *cmd)
{
    jmenu_command_setstate(cmd, x->view && object_method(x->view, gensym("hasfocus")));
    return 1;
}
long en_row(inspector_window *x, symbol *) { return selected_row(x) != nullptr; }
long en_freeze(inspector_window *x, symbol *cmd)
{
    t_attreditor *row = selected_row(x);
    if (!row || !settable(row) ||
        object_attr_attr_getlong(objectlist_getfirst(row->objects), row->name, gensym("nofreeze")))
        return 0;
    // The check mark follows any_frozen, the same test cmd_freeze uses, so choosing a checked
    // "freeze" unfreezes the row.
    jmenu_command_setstate(cmd, any_frozen(row));
    return 1;
}
long en_unfreeze(inspector_window *x, symbol *)
{
    t_attreditor *row = selected_row(x);
    // Unlike en_freeze this does not ask settable, so a frozen attribute can be released even if
    // the user cannot set it.
    return row && any_frozen(row);
}
long en_revert(inspector_window *x, symbol *)
{
    t_attreditor *row = selected_row(x);
    return row && settable(row) && attreditor_changed(row);
}
long en_setfrozen(inspector_window *x, symbol *)
{
    t_attreditor *row = selected_row(x);
    if (!row || !settable(row))
        return 0;
    // One object is enough: it has to be frozen and its comparison with the frozen value has to
    // return 0. Objects that are not frozen are passed over.
    for (object *o : objects_of(row))
        if (object_attr_frozen(o, row->name) && !frozen_comparevalue(o, row->name))
            return 1;
    return 0;
}
long en_setnameddefault(inspector_window *x, symbol *)
{
    t_attreditor *row = selected_row(x);
    if (!row || !settable(row))
        return 0;
    // A comparison result of 0 is not enough by itself. The default is fetched as well, to make
    // sure there is one with at least one atom, and freed when mustfree says so, since just its
    // presence counts here.
    for (object *o : objects_of(row))
        if (interface_defaults_comparevalue(o, row->name) == 0) {
            long ac = 0;
            atom *av = nullptr;
            char mustfree = 0;
            bool has = interface_defaults_attr_getvalueof(o, row->name, &ac, &av, &mustfree) == VEK_ERR_NONE && ac;
            if (mustfree)
                sysmem_freeptr(av);
            if (has)
                return 1;
        }
    return 0;
}
long en_setdefault(inspector_window *x, symbol *)
{
    t_attreditor *row = selected_row(x);
    // One styled object enables the command, while reinherit needs a style on each. With two of
    // three styled and no dynamic colour default, the command is enabled, reinherit returns false
    // and tool_value supplies the value, if there is one.
    return row && settable(row) && (row->hasprotodefault || objectlist_anyhasstyle(row->objects));
}
long en_showattrs(inspector_window *x, symbol *cmd)
{
    if (!x->inspector || (x->single && !x->canshowattrs))
        return 0;
    jmenu_command_setstate(cmd, jdataview_colname_getvisible(x->inspector->dv, gensym("attrname")));
    return 1;
}
long en_showheader(inspector_window *x, symbol *cmd)
{
    if (!x->inspector)
        return 0;
    jmenu_command_setstate(cmd, jdataview_getcolumnheaderheight(x->inspector->dv) != 0);
    return 1;
}
long en_forward(inspector_window *x, symbol *cmd)
{
    // zgetfn is asked first because the target need not have a "command_enable" method; without
    // one the command is disabled.
    t_attreditor *row = selected_row(x);
    return x->target && zgetfn(x->target, gensym("command_enable")) &&
           object_method(x->target, gensym("command_enable"), cmd, row ? row->name : gensym(""));
}

struct Command {
    const char *name;
    method action, enabler;
};

// N is deduced from the array, so a table needs neither a count nor an end marker: adding a line
// to it registers one more command.
template <size_t N> void add_commands(vekclass *c, const Command (&commands)[N])
{
    for (const Command &cmd : commands)
        class_addcommand(c, cmd.action, cmd.enabler, nullptr, gensym(cmd.name));
}

} // namespace

// Several names share an action and are told apart by the symbol passed to it: "freeze" and
// "unfreeze" use cmd_freeze, and the three "set" names use cmd_tool. Their strings have to match
// those compared with gensym in these actions, or the command takes another branch.
void add_controller_commands(vekclass *c)
{
    static const Command kControllerCommands[] = {
        {"addattr", (method)cmd_addattr, (method)en_shown},
        {"freeze", (method)cmd_freeze, (method)en_freeze},
        {"unfreeze", (method)cmd_freeze, (method)en_unfreeze},
        {"showattrs", (method)cmd_showattrs, (method)en_showattrs},
        {"showheader", (method)cmd_showheader, (method)en_showheader},
        {"copy", (method)cmd_copyattribute, (method)en_row},
        {"copyattribute", (method)cmd_copyattribute, (method)en_row},
        {"paste", (method)cmd_paste, (method)en_row},
        {"revert", (method)cmd_revert, (method)en_revert},
        {"setdefault", (method)cmd_tool, (method)en_setdefault},
        {"setnameddefault", (method)cmd_tool, (method)en_setnameddefault},
        {"setfrozen", (method)cmd_tool, (method)en_setfrozen},
        {"removeattr", (method)cmd_removeattr, (method)en_removeattr},
        {"attr_reveal", (method)cmd_reveal, (method)en_shown},
        {"attr_ref", (method)cmd_attrref, (method)en_row},
        {"makeselectedattr", (method)cmd_makeselectedattr, (method)en_makeselectedattr},
        {"sidebarpatcherinspector", (method)cmd_sidebarpatcher, (method)en_sidebarpatcher},
        {"undo", (method)cmd_forwardtarget, (method)en_forwardtarget},
        {"redo", (method)cmd_forwardtarget, (method)en_forwardtarget},
        {"cut", (method)cmd_cut, (method)en_cut},
        {"closesidebar", (method)cmd_closesidebar, (method)en_closesidebar},
        {"sidebarsearchbarenabler", (method)cmd_nothing, (method)en_always},
        {"titleenabler", (method)cmd_nothing, (method)en_title},
    };
    add_commands(c, kControllerCommands);
}

// Here "copyattribute" depends on en_revert, so it is enabled for a changed, settable row, where
// the other table accepts any selected row. The last three names are forwarded to the target,
// which also decides whether they are enabled.
void add_single_commands(vekclass *c)
{
    static const Command kSingleCommands[] = {
        {"showattrs", (method)cmd_showattrs, (method)en_showattrs},
        {"copyattribute", (method)cmd_copyattribute, (method)en_revert},
        {"revert", (method)cmd_revert, (method)en_revert},
        {"setnameddefault", (method)cmd_tool, (method)en_setnameddefault},
        {"setdefault", (method)cmd_tool, (method)en_setdefault},
        {"showprefsfolder", (method)cmd_forward, (method)en_forward},
        {"listpaths", (method)cmd_forward, (method)en_forward},
        {"defaultdefaults", (method)cmd_forward, (method)en_forward},
    };
    add_commands(c, kSingleCommands);
}

} // namespace inspector
