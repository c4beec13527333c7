/* The drawer controller: one per framed patcher view. It knows the
 * drawer's tabs, remembers the tool view shown and the tab chosen last,
 * and holds the drawer's width: the view's own "drawerwidth" when set,
 * else one width for the whole application (400 at start). */
#ifndef VEK_UI_PATCHERWINDOW_DRAWERCONTROLLER_H
#define VEK_UI_PATCHERWINDOW_DRAWERCONTROLLER_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void drawercontroller_initclass(void);
/* A controller attached to the view; makes the class on first use. */
VEK_API object *drawercontroller_new(object *view);
/* The tab a drawer opened without a chosen tool shows: "Inspector" when
 * the view's "dialog" command is enabled, else "Vek". */
VEK_API symbol *drawercontroller_defaulttab(object *controller);
/* A tab chosen: the associated object of the current tab's patcher may take
 * it over ("drawertabclicked"); else "Inspector", "Reference" and "Vek"
 * show their tool view in the drawer (made on first use). */
VEK_API void drawercontroller_clicked(object *controller, symbol *tab);
/* The reference tool; without a reference view the drawer is told
 * "deactivatedrawerview". */
VEK_API void drawercontroller_reference(object *controller);
/* Opens the drawer on the lessons sidebar (made on first need). */
VEK_API void drawercontroller_lessons(object *controller);
/* The snapshots sidebar (made by name on first use; it follows the
 * window's selection). */
VEK_API void drawercontroller_snapshots(object *controller);
/* The mappings tool (its view reused) and the search tool. */
VEK_API void drawercontroller_mappings(object *controller);
VEK_API void drawercontroller_search(object *controller);
/* The console tool view, null until the "Vek" tab was chosen. */
VEK_API object *drawercontroller_consoleview(object *controller);
/* The application-wide drawer width. */
VEK_API t_atom_long drawercontroller_globalwidth(void);
VEK_API void drawercontroller_setglobalwidth(t_atom_long width);
VEK_END_C
#endif
