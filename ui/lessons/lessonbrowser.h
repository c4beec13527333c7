/* The lessons sidebar ("lessonbrowser", nobox): the library's lessons that
 * pass its topic filter, listed by the box "lessonlist" in rows of 100
 * pixels (title, description and time, status and date, a badge on new
 * lessons, the cover); a click in a row opens the lesson. Main thread only. */
#ifndef VEK_UI_LESSONS_LESSONBROWSER_H
#define VEK_UI_LESSONS_LESSONBROWSER_H
#include "environment/lessons/lessons.h"

VEK_BEGIN_C
/* The classes "lessonbrowser" (nobox) and "lessonlist" (box). */
VEK_API void lessonbrowser_initclass(void);
VEK_API void lessonlist_initclass(void);
/* The sidebar's lessons that pass its topic filter, in library order. */
VEK_API long lessonbrowser_filteredcount(object *browser);
VEK_API t_lesson *lessonbrowser_filtered(object *browser, long index); /* null past the end */
/* The topic filter; null or the empty symbol shows every lesson. */
VEK_API void lessonbrowser_settopic(object *browser, symbol *topic);
VEK_END_C

#ifdef __cplusplus
#include <juce_graphics/juce_graphics.h>
/* A list row's status line: the status name in the status colour, bold
 * but for statuses 0 and 4, then two spaces and the date in plain type. */
juce::AttributedString lessonlist_statusline(long status, const char *statustext, const char *datetext);
#endif
#endif
