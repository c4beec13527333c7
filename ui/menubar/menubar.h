/* The `menubar` box: a patcher's own menu bar in place of the
 * application's. A script of messages kept with the box ("about", "file",
 * "edit", "menutitle", "item", ..., "end") describes the about item, custom
 * File and Edit items and up to 60 menus of its own; "int" 1 installs the
 * bar in every window, "int" 0 (or freeing the box) restores the
 * application's. Choosing one of the box's items sends the item's number
 * out of the outlet of its menu: 1 the application (about) menu, 2 File,
 * 3 Edit, 4 Window, 5 onward the box's own menus.
 *
 * The menus are the command model's menus and commands (ui/menus); a
 * command made for an item names "menubar" as its target, the one
 * receiver object bound to that symbol, which passes the choices on to the
 * installed box. Main thread only. */
#ifndef VEK_UI_MENUBAR_MENUBAR_H
#define VEK_UI_MENUBAR_MENUBAR_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Registers the class "menubar" in "box" and makes the menu receiver. */
VEK_API void menubar_initclass(void);
VEK_END_C
#endif
