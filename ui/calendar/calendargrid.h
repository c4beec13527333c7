/* The calendar's month grid "calendargrid": one month as six weeks under
 * its title, the days of the activity log coloured, today outlined, month
 * buttons that never pass January 2009 or the month the grid was made in,
 * and a menu of a day's events from its model. Also the month layout the
 * toolbar's calendar picture uses. */
#ifndef VEK_UI_CALENDAR_CALENDARGRID_H
#define VEK_UI_CALENDAR_CALENDARGRID_H

#include "kernel/vek.h"

VEK_BEGIN_C
/* Registers "calendargrid" (box). Start-up step. */
VEK_API void calendargrid_initclass(void);
/* The Gregorian weekday of the month's first day (0 Sunday .. 6 Saturday),
 * the length of the month before it (31 for January) and of the month. */
VEK_API void calendargrid_firstdayofmonth(long year, long month, long *firstweekday, long *daysinpreviousmonth,
                                          long *daysinmonth);
/* The date a cell (0 .. 41) of a month shows, weeks starting on Monday
 * when firstweekday is 2, else on Sunday: 1 inside the month, 0 outside. */
VEK_API long calendargrid_celldate(long year, long month, long firstweekday, long cell, long *y, long *m, long *d);
/* The month a grid shows. */
VEK_API void calendargrid_shownmonth(object *grid, long *year, long *month);
VEK_END_C

#endif
