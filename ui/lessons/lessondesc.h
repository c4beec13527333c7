/* The lesson step popup (nobox class "lessondesc"): a popover over a movie
 * lesson's work patcher telling what to do in the current step, and its
 * background box "lessondescui", which paints the title plate and drags
 * the popup. Three kinds by step number: the introduction (-1), a step
 * (1, 2, ...) and the completion (1000), which offers "Save", "Close" and
 * "Replay". Made by the lesson window with object_new in the nobox
 * namespace from (owner view, lesson window, step number, text, horizontal
 * offset); it tells the window "completioncommand" with the button's name,
 * from the low-priority queue. Where a step popup is dragged is kept for
 * later popups. Main thread only. */
#ifndef VEK_UI_LESSONS_LESSONDESC_H
#define VEK_UI_LESSONS_LESSONDESC_H
#include "kernel/vek.h"

#define LESSONDESC_INTRO -1
#define LESSONDESC_COMPLETED 1000

struct _jpatcher;

VEK_BEGIN_C
/* The classes "lessondesc" and "lessondescui" (from lessonwindow_initclass). */
VEK_API void lessondesc_initclass(void);
/* The popup's own patcher and its view (null when none). */
VEK_API struct _jpatcher *lessondesc_patcher(object *popup);
VEK_API object *lessondesc_view(object *popup);
VEK_END_C

#ifdef __cplusplus
/* The size of a popup: a step's text laid out in `lines` lines of
 * `lineheight`, or the introduction's image of introw x introh. */
struct LessonDescSize {
    double width, height;
};
LessonDescSize lessondesc_size(long step, long lines, double lineheight, double introw, double introh);
#endif
#endif
