/* The calendar window "calendarwindow": a popup of 240 x 270 at the right
 * edge of a patcher view, 35 below its top, showing the activity calendar
 * as the month grid or the stream (two tabs switch; the choice outlives the
 * window), with day menus that open the events' files. A click outside it,
 * the owner being locked or unlocked, or the owner going away closes it. */
#ifndef VEK_UI_CALENDAR_CALENDARWINDOW_H
#define VEK_UI_CALENDAR_CALENDARWINDOW_H

#include "kernel/vek.h"

VEK_BEGIN_C
/* Registers "calendarwindow". Called by calendarstream_initclass. */
VEK_API void calendarwindow_initclass(void);
/* Opens the window for the view, or closes the one it has: 1 when it opened one. */
VEK_API long calendarwindow_show(object *ownerview);
VEK_API long calendarwindow_isshowing(object *ownerview);
/* 0 grid, 1 stream. */
VEK_API long calendarwindow_viewtype(void);
/* The view's open window, or null. */
VEK_API object *calendarwindow_for(object *ownerview);
VEK_END_C

#ifdef __cplusplus
#include <string>
#include <vector>
/* The last day menu's items as "number kind"; their count. */
long calendarwindow_menuitems(object *window, std::vector<std::string> *texts);
/* A part of an open window: "gridtab" and "streamtab" (the click areas), "grid", "stream" (boxes), "view". */
object *calendarwindow_part(object *window, const char *which);
#endif
#endif
