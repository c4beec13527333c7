/* The action menu of a patcher tab: the interface file's "tab_actionmenu"
 * built into a popup menu for a patcher view, the view filling in lists of
 * related elements for the commands that generate items, and the chosen
 * entry turned into a message to the view.
 *
 * Entry k of one process-wide table belongs to popup item id k + 1; the
 * table is rebuilt by every popup and holds at most 200 entries, so it
 * stays valid from a popup until its result is performed. Main thread. */
#ifndef VEK_UI_MENUS_TABMENU_H
#define VEK_UI_MENUS_TABMENU_H
#include "kernel/vek.h"
#include "kernel/linklist.h"
#include "ui/popupmenu/jpopupmenu.h"

enum { TABMENU_MAXENTRIES = 200 };

VEK_BEGIN_C
/* Fills the popup for the view; *list is the element list of the last
 * generating command (null when none). Entries past the table's size are
 * not added. */
VEK_API void tabmenu_popup(object *view, void *ignored, t_jpopupmenu *popup, _linklist **list);
/* Sends the command of the chosen entry to the view, with the entry's
 * element as its one argument when it has one. */
VEK_API void tabmenu_result(object *view, void *ignored, void *ignored2, long id);
VEK_END_C
#endif
