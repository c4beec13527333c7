/* The key-command tables that the "vek" object's "definecommand" family
 * fills: what the patcher canvas's key handling and the palettes ask. */
#ifndef VEK_UI_MENUS_KEYCOMMANDS_H
#define VEK_UI_MENUS_KEYCOMMANDS_H
#include "kernel/vek.h"

/* The "vek" object's key-command messages ("definecommand",
 * "lookupcommand", "definecommandinstructions", "lookupcommandinstructions"). */
t_vek_err keycommands_define(object *x, symbol *s, long argc, atom *argv, atom *result);
t_vek_err keycommands_lookup(object *x, symbol *s, long argc, atom *argv, atom *result);
t_vek_err keycommands_defineinstructions(object *x, symbol *s, long argc, atom *argv, atom *result);
t_vek_err keycommands_lookupinstructions(object *x, symbol *s, long argc, atom *argv, atom *result);

VEK_BEGIN_C
/* The key stored for inserting that class, or null. */
VEK_API symbol *interface_lookupinsertobj(symbol *classname);
/* Whether a key command record ("lookupcommand"'s answer) may run in a
 * patcher of that class name space. */
VEK_API long interface_keycommand_enabled(atom *record, symbol *name_space);
VEK_END_C
#endif
