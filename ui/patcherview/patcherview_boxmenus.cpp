/* What the view answers for the box menus of the interface file
 * ("modifymenu", "boxinletmenu"): the messages and attributes a box's
 * object takes, listed for a box, and the choices that come back. A chosen
 * message or attribute makes the box that sends it to the box's inlet (the
 * inlet the menu is for, else the first). */
#include "ui/patcherview/PostCircularMenu.h"
#include "ui/patcherview/patcherview_internal.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "patcher/jbox.h"

#include <cctype>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

object *held_object(object *box)
{
    auto *o = box ? (object *)jbox_get_object((_jbox *)box) : nullptr;
    return o ? o : box;
}

void hand_over(const std::vector<std::string> &names, long *count, symbol ***out)
{
    *count = (long)names.size();
    *out = names.empty() ? nullptr : (symbol **)sysmem_newptr((long)(names.size() * sizeof(symbol *)));
    for (size_t i = 0; i < names.size(); i++)
        (*out)[i] = gensym(names[i].c_str());
}

/* The messages a box's object takes from outside: its class's methods
 * but those only code calls, in name order. */
void enum_messages(object *, symbol *, object *box, long *count, symbol ***names, void *, void *, void *, char *)
{
    std::vector<std::string> found;
    object *o = held_object(box);
    long n = 0;
    auto **m = o ? (messlist **)class_messlist_count(object_class(o), &n) : nullptr;
    for (long i = 0; m && i < n; i++)
        if (m[i] && m[i]->m_sym && m[i]->m_type[0] != ATOM_CANT && std::isalpha((unsigned char)*m[i]->m_sym->name))
            found.emplace_back(m[i]->m_sym->name);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    hand_over(found, count, names);
}

/* The visible attributes of a box's object, in name order. */
void enum_attributes(object *, symbol *, object *box, long *count, symbol ***names, void *, void *, void *, char *)
{
    std::vector<std::string> found;
    object *o = held_object(box);
    long n = 0;
    symbol **all = nullptr;
    if (o && object_attr_getnames(o, &n, &all) == VEK_ERR_NONE)
        for (long i = 0; i < n; i++)
            if (all[i] && !object_attr_getinvisible(o, all[i]))
                found.emplace_back(all[i]->name);
    sysmem_freeptr(all);
    std::sort(found.begin(), found.end());
    hand_over(found, count, names);
}

/* A chosen message or attribute: (index, text, box, item data). */
void quickref_chosen(object *view, symbol *, long argc, atom *argv)
{
    if (argc < 3 || !atom_getsym(argv + 1) || !*atom_getsym(argv + 1)->name || atom_gettype(argv + 2) != ATOM_OBJ)
        return;
    const int inlet = std::max(0, PostCircularMenu::getMenuInlet());
    jbox_quickref_makeobject((_jbox *)atom_getobj(argv + 2), view, inlet, atom_getsym(argv + 1));
}

/* The plain commands: a choice comes as (0, label, box, nothing). */
t_vek_err box_help(object *, symbol *, long argc, atom *argv, atom *)
{
    if (argc >= 3 && atom_gettype(argv + 2) == ATOM_OBJ)
        object_method(atom_getobj(argv + 2), VEK_SYM("help"));
    return VEK_ERR_NONE;
}
long box_help_enabled(object *, symbol *) { return 1; }

t_vek_err box_inspect(object *view, symbol *, long, atom *, atom *)
{
    if (zgetfn(view, VEK_SYM("inspector")))
        object_method(view, VEK_SYM("inspector"));
    return VEK_ERR_NONE;
}
long box_inspect_enabled(object *view, symbol *) { return zgetfn(view, VEK_SYM("inspector")) != nullptr; }

/* Resting on a listed item tells nothing more here. */
void enum_item_track(object *, symbol *, object *, symbol *, long, long, long, void *) {}

} // namespace

void patcherview_boxmenu_messages(vekclass *c)
{
    patcherview_addmessages(c, {{"enumboxmessages", (method)enum_messages},
                                {"enumboxattributes", (method)enum_attributes},
                                {"enumitemtrack", (method)enum_item_track}});
    class_addmethod(c, (method)quickref_chosen, "boxmessages", ATOM_GIMME, 0);
    class_addmethod(c, (method)quickref_chosen, "boxattributes", ATOM_GIMME, 0);
    class_addcommand(c, (method)box_help, (method)box_help_enabled, nullptr, VEK_SYM("boxhelp"));
    class_addcommand(c, (method)box_inspect, (method)box_inspect_enabled, nullptr, VEK_SYM("boxinspect"));
}
