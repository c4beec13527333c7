/* What the files of the command model share: the registries, the id
 * counter and the classes. Not for use outside ui/menus. */
#ifndef VEK_UI_MENUS_JMENU_PRIVATE_H
#define VEK_UI_MENUS_JMENU_PRIVATE_H
#include "ui/menus/jmenu.h"

#include <string>
#include <unordered_map>

struct jmenu_registries {
    std::unordered_map<symbol *, _jcommand *> commands;
    std::unordered_map<t_atom_long, _jcommand *> commandsbyid;
    std::unordered_map<t_atom_long, t_jmenuitem *> items;
    std::unordered_map<symbol *, t_jmenu *> menus;
    std::unordered_map<symbol *, t_jtoolbar *> toolbars;
    std::unordered_map<symbol *, t_jtoolbargroup *> toolbargroups;
    std::unordered_map<symbol *, _jcontrol *> controls;
    std::unordered_map<symbol *, t_jcommandgroup *> commandgroups;
    t_atom_long counter = 4352;
    long inhibit = 0;
    t_jmenuitem *separator = nullptr;
    std::vector<_jcommand *> replaced; /* commands whose name a later one took */
};
jmenu_registries &jmenu_reg();

/* The empty symbol, meaning none. */
inline symbol *jmenu_none() { return VEK_SYM(""); }
inline bool jmenu_isnone(symbol *s) { return !s || !*s->name; }

/* A new item of a kind, for a command, not yet in a menu. */
t_jmenuitem *jmenuitem_new(t_atom_long kind, _jcommand *command);
/* Unregisters an item's id (item and command). */
void jmenuitem_unregister(t_jmenuitem *item);
/* The item's native record, or null. */
_jm *jmenuitem_native(t_jmenuitem *item);
/* Enables one item (the rule every enable operation shares). */
void jmenuitem_apply_enable(t_jmenuitem *item, long state);
/* The object bound to a name, or null. */
object *jmenu_bound(symbol *name);
/* The receiver of a command for a target ("owner": the target itself). */
object *jmenu_receiver(_jcommand *command, object *target);
/* The answer of a receiver's "updatecommand", -1 when it has none. */
long jmenu_askupdatecommand(object *receiver, symbol *name);
/* Sends a command's message; a direct method gets the arguments as plain
 * words. */
void jmenu_send(object *receiver, symbol *message, long argc, atom *argv);
/* Makes the model's classes (once). */
void jmenu_makeclasses();
vekclass *jmenu_class(const char *name);
#endif
