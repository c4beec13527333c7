/* The lesson window: a locked patcher docked in the drawer of a lesson's
 * work patcher (an untitled copy of its start patcher), with the title, the
 * step's web page (page lessons) or movie and transport (movie lessons),
 * the step counter, previous and next, and the step's comment. It walks the
 * lesson's steps, follows the movie every 100 ms, and logs the start and
 * the completion of the lesson in the activity calendar. Also the box
 * "scrubber", the movie's position knob. Main thread only. */
#ifndef VEK_UI_LESSONS_LESSONWINDOW_H
#define VEK_UI_LESSONS_LESSONWINDOW_H
#include "environment/lessons/lessons.h"

VEK_BEGIN_C
/* Start-up step: the classes "lessonwindow" and "scrubber"; installs the
 * lesson showing of environment/lessons/lessons.h. */
VEK_API void lessonwindow_initclass(void);
/* The lesson window of an open lesson, or null. */
VEK_API object *lessonwindow_of(t_lesson *lesson);
/* The window's current step (0-based) and whether the start prompt shows. */
VEK_API long lessonwindow_currentstep(object *window);
VEK_API long lessonwindow_intropending(object *window);
VEK_API void lessonwindow_next(object *window);
VEK_API void lessonwindow_previous(object *window);
VEK_API void lessonwindow_playpause(object *window);
/* A lesson window for a lesson shown in ownerview (a view of its work
 * patcher), without a drawer; null when it cannot be made. */
VEK_API object *lessonwindow_new(t_lesson *lesson, object *ownerview);
/* Follows the movie now, as the 100 ms clock does. */
VEK_API void lessonwindow_follow(object *window);
/* The step popup shown (class "lessondesc"), or null. */
VEK_API object *lessonwindow_popup(object *window);
VEK_END_C

#ifdef __cplusplus
/* The boxes' places for a view of W x H and a movie of mw x mh:
 * {x, y, w, h} of the media, the step counter, the previous and the next
 * buttons and the comment. */
struct LessonLayout {
    double media[4], counter[4], previous[4], next[4], comment[4];
};
LessonLayout lessonwindow_layout(double W, double H, double mw, double mh, bool movie);
/* The step "previous" makes current: restarts the step once more than a
 * quarter of it has passed, else goes one back (never before the first). */
long lessonwindow_previousstep(long current, double start, double stop, double time);
/* The default drawer width for a display width: min(0.38 x width, 500). */
long lessonwindow_drawerwidth(double displaywidth);
#endif
#endif
