/* The "Watchpoints" window: a locked patcher holding a table box
 * (`tapviewer`) with one row per watchpoint of the application, made and
 * remembered by one controller. The window reopens with the rectangle and
 * the column widths it had when it closed (the preference
 * "tapwindow_rect" and the file "tapwindow.vekpref"). Rows change a
 * watchpoint only through the cord's "wiretap_info" inside a transaction
 * of the cord's patcher, so the change can be undone. */
#ifndef VEK_UI_WATCHPOINTS_WATCHPOINTS_H
#define VEK_UI_WATCHPOINTS_WATCHPOINTS_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Start-up step: the box class "tapviewer" and the bound "tapcontroller_show". */
VEK_API void watchpoints_initclass(void);
VEK_API void tapcontroller_show(void);
/* Start-up step before "vek" is made: its "watchpointswindow" (the Window
 * menu's "Watchpoints") opens the window. */
VEK_API void vekwatchpoints_register(void);
VEK_API object *tapcontroller_getpatcher(void); /* the window's patcher, null while closed */
VEK_API object *tapcontroller_getviewer(void);  /* its table box */
VEK_API void *tapviewer_getdataview(object *viewer);
/* The flags an "Action" menu item sets, and the item a flags value shows. */
VEK_API long tapviewer_flags_for_item(long item);
VEK_API long tapviewer_item_for_flags(long flags);
VEK_END_C
#endif
