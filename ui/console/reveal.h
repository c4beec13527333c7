/* Show, select and reveal: from a console row or any object back to the
 * object's box, and errors into the message bar of its patcher window.
 *
 * Everything here talks to patchers and views by message ("getassoc",
 * "getnthview", "tinge", "inspector" ...), so it works with whatever view
 * class is registered as "patcherview" and quietly does nothing where a
 * step finds nothing. */
#ifndef VEK_UI_CONSOLE_REVEAL_H
#define VEK_UI_CONSOLE_REVEAL_H
#include "ui/console/postrow.h"

#include <cstdarg>

void postrow_reveal(Postrow *row);
void postrow_select(Postrow *row);

VEK_BEGIN_C
/* The view of the object's patcher; with show, made visible (and opened
 * in a window of its own for a patcher inside an embedded box). */
VEK_API void *object_reveal(void *obj, long show);
/* Brings the view's window forward; 0, or -1 when no tab was selected. */
VEK_API long patcherview_showtab(void *view);
VEK_API void object_show(long count, void **objs, atom *texts);
VEK_API void object_show_ifvisible(long count, void **objs, atom *texts);
VEK_API void object_select(long count, void **objs);
VEK_API void object_inspect(long count, void **objs);
/* In the message bar of the object's patcher window; a console error when
 * the object is in no patcher. */
VEK_API void object_error_obtrusive(void *obj, const char *format, ...) __attribute__((format(printf, 2, 3)));
VEK_API void object_error_obtrusive_va(void *obj, const char *format, va_list args);
/* Opens the console sidebar of the object's patcher window filtered to it. */
VEK_API void vekwindow_showoutput(void *obj);
VEK_API void object_consolepurge(void *obj);
VEK_END_C

/* How a sidebar's console filters to one object (set by the window
 * controller's library; null until then). */
void vekwindow_setfilterhelper(void (*helper)(object *controller, long criterion, object *obj));
#endif
