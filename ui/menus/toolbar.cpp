/* Toolbars, toolbar groups, command groups and the status and click of a
 * toolbar item. A toolbar keeps an item for every name it lists, found or
 * not, so a toolbar's layout never depends on which commands exist. */
#include "ui/menus/jmenu_private.h"

#include <algorithm>

namespace {

// Builds toolbars, toolbar groups and command groups, keeps them by id in the registries of
// jmenu_reg, and answers for single toolbar items. Creation looks up each listed name as a
// command, else a menu, else a control, and stores what it found in the item; name, label, status
// and click then work from those pointers. Registering under an id already in use frees the
// earlier object, so a pointer to it must not be kept past that.
_jtoolbaritem *toolbaritem_new(symbol *name)
{
    _jtoolbaritem *x = (_jtoolbaritem *)object_alloc(jmenu_class("toolbaritem"));
    x->name = name;
    x->dragrole = VEK_SYM("object");
    if ((x->command = jcommand_lookup(name)))
        return x;
    if ((x->menu = jmenu_lookup(name))) {
        // A menu with a default command fills both fields, so later code has to test menu before
        // command where the two differ, as jtoolbaritem_getlabel does.
        if (x->menu->defaultcommand)
            x->command = jcommand_lookup(x->menu->defaultcommand);
        return x;
    }
    x->control = jcontrol_lookup(name);
    return x;
}

template <typename T> void replace(std::unordered_map<symbol *, T *> &registry, symbol *id, T *x)
{
    T *&slot = registry[id];
    if (slot && slot != x)
        object_free(slot);
    slot = x;
}

} // namespace

VEK_BEGIN_C

t_jtoolbar *jtoolbar_new(symbol *id, long count, atom *names)
{
    jmenu_init();
    t_jtoolbar *x = (t_jtoolbar *)object_alloc(jmenu_class("toolbar"));
    x->id = id ? id : jmenu_none();
    x->items = new std::vector<_jtoolbaritem *>();
    for (long i = 0; i < count; ++i)
        if (names[i].a_type == ATOM_SYM)
            x->items->push_back(toolbaritem_new(names[i].a_w.w_sym));
    replace(jmenu_reg().toolbars, x->id, x);
    return x;
}

t_jtoolbargroup *jtoolbargroup_new(symbol *id, symbol *toolbar, symbol *top, symbol *left, symbol *right)
{
    jmenu_init();
    t_jtoolbargroup *x = (t_jtoolbargroup *)object_alloc(jmenu_class("toolbargroup"));
    x->id = id;
    x->toolbar = toolbar;
    x->toptoolbar = top;
    x->lefttoolbar = left;
    x->righttoolbar = right;
    replace(jmenu_reg().toolbargroups, id, x);
    return x;
}

t_jcommandgroup *jcommandgroup_new(symbol *id, long count, atom *names)
{
    jmenu_init();
    t_jcommandgroup *x = (t_jcommandgroup *)object_alloc(jmenu_class("jcommandgroup"));
    x->id = id;
    x->commands = new std::vector<symbol *>();
    // Names are stored unresolved, so a group may list commands that do not exist yet. Atoms that
    // are not symbols are skipped.
    for (long i = 0; i < count; ++i)
        if (names[i].a_type == ATOM_SYM)
            x->commands->push_back(names[i].a_w.w_sym);
    replace(jmenu_reg().commandgroups, id, x);
    return x;
}

long jcommandgroup_contains(symbol *groupid, symbol *name)
{
    auto &groups = jmenu_reg().commandgroups;
    auto it = groups.find(groupid);
    if (it == groups.end())
        return 0;
    const auto &list = *it->second->commands;
    // Compares symbol pointers, which works because equal names share one symbol.
    return std::find(list.begin(), list.end(), name) != list.end();
}

void jtoolbar_funall(t_jtoolbar *toolbar, method fn, void *arg)
{
    if (!toolbar || !fn)
        return;
    // fn must take an item and arg, and must not add or remove items, as that would invalidate the
    // loop.
    for (_jtoolbaritem *i : *toolbar->items)
        ((void (*)(_jtoolbaritem *, void *))fn)(i, arg);
}

void jtoolbaritem_getname(_jtoolbaritem *item, symbol **name)
{
    *name = item->menu && item->menu->defaultcommand ? item->menu->defaultcommand : item->name;
}

void jtoolbaritem_getlabel(_jtoolbaritem *item, symbol **label)
{
    if (item->menu)
        *label = item->menu->label;
    else if (item->command)
        *label = item->command->label;
    else if (item->control && item->control->label)
        *label = item->control->label;
    else
        *label = jmenu_none();
}

long jtoolbaritem_getstatus(_jtoolbaritem *item, object *target, long *state, long *enabled)
{
    _jcommand *c = item->command;
    if (!c && item->control) {
        // The enabling command is looked up on first need and kept; while it is not found each
        // call tries again, so it may be made after the toolbar.
        if (!item->control->enablercommand)
            item->control->enablercommand = jcommand_lookup(item->control->enabler);
        c = item->control->enablercommand;
    }
    if (!c)
        return 0;
    long r = jmenu_askupdatecommand(jmenu_receiver(c, target), c->name);
    // An answer of -1 leaves *enabled as the caller set it; 0 gives 0 and any other value gives 1.
    if (r != -1 && enabled)
        *enabled = r != 0;
    if (state)
        *state = (long)c->state;
    return 0;
}

void jtoolbaritem_processclick(_jtoolbaritem *item, object *window, object *target, long menuclick, double x,
                               double y)
{
    // A menu click ends in this block even when JMENU_NOPOPUP holds back the popup. A plain click
    // on the same item goes on to the command below, which for a menu is its default command.
    if (menuclick && item->menu) {
        jmenu_invalidate(item->menu, target);
        if (!(item->menu->flags & JMENU_NOPOPUP)) {
            symbol *name = nullptr;
            jtoolbaritem_getname(item, &name);
            jmenu_popup(item->menu, window, x, y, name);
        }
        return;
    }
    if (!item->command) {
        object_post(nullptr, "click, but no command object!");
        return;
    }
    t_atom_long id = item->command->lastid;
    jmenuitem_process(item->command, jmenuitem_fromid(id), id, window);
}

VEK_END_C
