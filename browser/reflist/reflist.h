/* The sectioned reference lists: the objects-by-category box "obc", the
 * reference sidebar box "refbar", the query list box "querylist" with the
 * query kind "querykind", their row record "obc_objectinfo", and the
 * reference sidebar "refbarwindow" that the patcher window's drawer shows
 * under its "Reference" tab. Main thread only. */
#ifndef VEK_BROWSER_REFLIST_REFLIST_H
#define VEK_BROWSER_REFLIST_REFLIST_H
#include "kernel/vek.h"

/* The query function of a query kind: fills *result (a file-database
 * result) and answers 0, else non-zero. */
typedef long (*querykind_fn)(object *kind, object **result);

VEK_BEGIN_C
/* "obc" in "box" and "obc_objectinfo" in "nobox". */
VEK_API void obc_initclass(void);
VEK_API void refbar_initclass(void);
VEK_API void querykind_initclass(void);
VEK_API void querylist_initclass(void);
VEK_API void refbarwindow_initclass(void);
/* A reference sidebar for the owner view (a patcher window's view), shown
 * in its drawer; its "view" attribute is the view to show. */
VEK_API object *refbarwindow_new(object *owner);
VEK_END_C
#endif
