/* The activity calendar: a process-wide diary of dated events (a file used
 * on a day, and how), kept by local day, stored in "vekcalendar.json" in
 * the preferences folder and written again after every new event. Its
 * clients (attached to calendar_get()) hear "modified" after each write.
 * Main thread only. */
#ifndef VEK_ENVIRONMENT_CALENDAR_H
#define VEK_ENVIRONMENT_CALENDAR_H

#include "kernel/vek.h"
#include "kernel/systime.h"

#define CALENDAR_FILENAME "vekcalendar.json"

VEK_BEGIN_C
/* Registers the class "calendar" and opens the calendar. Start-up step. */
VEK_API void calendar_init(void);
/* The calendar object, or null when there is no preferences folder. */
VEK_API object *calendar_get(void);
/* Logs that the file was used now, replacing today's event of the same pathname and type. */
VEK_API void calendar_addevent(const char *pathname, const char *name, symbol *type, symbol *kind);
/* Events in a named range: "today", "yesterday", "2daysago" .. "7daysago", "last2weeks", "last30days". */
VEK_API long calendar_numitemsinrange(object *calendar, symbol *range);
/* 0 for a local date without events, 2 when one of them completed a lesson, else 1. */
VEK_API long calendar_getdaystate(long year, long month, long day);
VEK_API long calendar_todayisspecial(void);
/* The newest day (flag 1: the oldest) with an event of the type for the file
 * name; with flag 2 the first such day whose event has the kind in *kind.
 * Fills *date (zeros for none) and *kind (null for none); 0 when found. */
VEK_API long calendar_search(const char *filename, symbol *type, long flags, _datetime *date, symbol **kind);
/* Drops the calendar in memory, so the next use opens it from its file again (a restart, for tests). */
VEK_API void calendar_close(void);
VEK_END_C

#ifdef __cplusplus
#include <string>
#include <vector>
struct CalendarEvent {
    t_atom_ulong time; /* system seconds */
    symbol *kind;
    std::string pathname, name;
    symbol *type, *filekind;
};
/* The n-th event of a range (0-based), or null. Valid until the next change of the calendar. */
VEK_API const CalendarEvent *calendar_getnthiteminrange(object *calendar, symbol *range, long n);
/* Every event of a range, in its order (as calendar_getnthiteminrange walks them). */
VEK_API std::vector<const CalendarEvent *> calendar_rangeevents(symbol *range);
/* The date key of a moment (system seconds): "2023-04-07". */
VEK_API std::string calendar_datekey(t_atom_ulong seconds);
/* The day's events, in the order they were logged. */
VEK_API std::vector<CalendarEvent> calendar_dayevents(long year, long month, long day);
#endif
#endif
