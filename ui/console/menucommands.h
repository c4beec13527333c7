/* Menu commands: each command (a message symbol with a label and a check
 * state) is registered once in the table of commands; each menu item that
 * shows a command is listed in the table of menu items with its menu and
 * index. The helpers change how a command looks in every menu that shows
 * it (check mark, item text) without knowing the menus; the menus' own
 * drawing is reached through the system menu hooks.
 *
 * Main thread only: the tables are not locked. */
#ifndef VEK_UI_CONSOLE_MENUCOMMANDS_H
#define VEK_UI_CONSOLE_MENUCOMMANDS_H
#include "kernel/vek.h"

#ifdef __cplusplus
#include <vector>

struct jcommand {
    symbol *name;
    symbol *label;
    char checkstate;           /* initially bit 4 of the flags */
    long flags;
    std::vector<void *> menus; /* the menus that show it directly */
};
#endif

/* What the menus do when a command changes. */
struct sysmenu_hooks {
    void (*update)(void);                                        /* the menu bar redraws */
    void (*checkitem)(void *menu, long index, long state);
    void (*settext)(void *menu, long index, const char *text);
};

VEK_BEGIN_C
/* Registers a command (once; a second registration answers the first). */
VEK_API struct jcommand *jcommand_register(symbol *name, symbol *label, long flags);
/* Lists a menu item at index of menu showing the command; direct when the
 * menu shows the command itself (not through a submenu). 0, or -1 for an
 * unknown command. */
VEK_API long jmenu_additem(void *menu, long index, symbol *name, long direct);
/* Forgets every item of a menu. */
VEK_API void jmenu_removemenu(void *menu);
VEK_API void jmenu_inhibitupdates(long inhibit);
VEK_API void sysmenu_sethooks(const struct sysmenu_hooks *hooks);

VEK_API struct jcommand *jcommand_lookup(symbol *name);
/* 0 when found and updated; -1 with updates inhibited or no such command. */
VEK_API long jmenu_command_setstate(symbol *name, long state);
/* 0 when found; -1 when not. The text is not kept by the command. */
VEK_API long jmenu_command_settext(symbol *name, const char *text);
/* The item text was set by jmenu_command_settext. */
VEK_API long jmenu_item_textoverridden(void *menu, long index);
VEK_END_C
#endif
