/* The system menu facade: the only way the command model and a few other
 * callers reach the menus a user sees. Each call names a native menu and,
 * for items, a 1-based position, and forwards to the kernel menu objects;
 * appending by text and registering a key press add rules of their own. */
#ifndef VEK_UI_MENUS_SYSMENU_H
#define VEK_UI_MENUS_SYSMENU_H
#include "ui/menus/jm.h"

VEK_BEGIN_C
VEK_API void sysmenu_init(void);
VEK_API void sysmenu_shutdown(void);
VEK_API void sysmenu_update(void);
VEK_API _jm *sysmenu_new(void *ignored, const char *title);
VEK_API void sysmenu_dispose(_jm *menu);
VEK_API long sysmenu_appendseparator(_jm *menu);
/* Appends an item showing the text; "-x" shows " -x" and "" a blank, while
 * a text whose second-to-last character is '/' (and whose first is not a
 * digit) is appended as given. Answers the text shown. */
VEK_API const char *sysmenu_appenditem(_jm *menu, const char *text);
VEK_API long sysmenu_appendrawitem(_jm *menu, const char *text);
VEK_API long sysmenu_itemcount(_jm *menu);
VEK_API void sysmenu_settext(_jm *menu, long position, const char *text);
VEK_API void sysmenu_gettext(_jm *menu, long position, char *buffer);
VEK_API void sysmenu_gettitle(_jm *menu, char *buffer);
VEK_API void sysmenu_deleteitem(_jm *menu, long position);
VEK_API void sysmenu_deleteallitems(_jm *menu);
VEK_API void sysmenu_setitem(_jm *menu, long position, long enabled);
VEK_API void sysmenu_checkitem(_jm *menu, long position, long checked);
VEK_API long sysmenu_getcheck(_jm *menu, long position, long *checked);
VEK_API void sysmenu_setheader(_jm *menu, long position, long header);
VEK_API void sysmenu_cmdid_set(_jm *menu, long position, t_atom_long id);
VEK_API void sysmenu_assignsubmenu(_jm *menu, long position, _jm *submenu);
VEK_API void sysmenu_setreference(_jm *menu, long kind, void *owner);
VEK_API short sysmenu_getid(_jm *menu);
VEK_API long sysmenu_gethelp(void);
VEK_API void sysmenu_copyitems(void);
/* Only kinds 1 (character) and 2 (function key) are registered. */
VEK_API void sysmenu_setshortcut(_jm *menu, t_atom_long id, long position, long kind, t_atom_long key, long modifiers,
                                 long fkey);
VEK_API void sysmenu_insert(_jm *menu, long position);
VEK_API void sysmenu_insertsubmenu(_jm *menu);
VEK_API VekMenuModel *sysmenu_getbar(void);
VEK_API void sysmenu_setbar(VekMenuModel *bar);
VEK_API void sysmenu_clearbar(void);
VEK_API void sysmenu_destroybar(VekMenuModel *bar);
VEK_API t_atom_long sysmenu_cmdid_popup(_jm *menu, double x, double y, long defaultposition);
VEK_END_C
#endif
