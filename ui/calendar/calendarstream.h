/* The calendar's list view "calendarstream": the logged events as a tree
 * under date headings from today back to thirty days ago, each event listed
 * once under the first heading that holds it, following every new event; a
 * double click opens the event's file. Made only while the calendar is
 * published under "##calhack##". */
#ifndef VEK_UI_CALENDAR_CALENDARSTREAM_H
#define VEK_UI_CALENDAR_CALENDARSTREAM_H

#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

VEK_BEGIN_C
/* Registers "calendarstream" (box) and its data model. Start-up step. */
VEK_API void calendarstream_initclass(void);
VEK_END_C

/* The box's tree view in a patcher view, or null. */
juce::TreeView *calendarstream_treeview(object *box);

#endif
