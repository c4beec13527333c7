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
/* The application-wide drawer width. */
VEK_API t_atom_long drawercontroller_globalwidth(void);
VEK_API void drawercontroller_setglobalwidth(t_atom_long width);
VEK_END_C
#endif
