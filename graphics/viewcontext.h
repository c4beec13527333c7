/* The drawing context of a view's paint in progress. The painter of a box
 * or cord stores the context in the view before it calls the object's
 * "paint" method, and the object reads it back. The view keeps it and
 * answers "getjgraphics" and "setjgraphics"; any object answering those two
 * messages can stand in for a view (painting into an image without one). */
#ifndef VEK_GRAPHICS_VIEWCONTEXT_H
#define VEK_GRAPHICS_VIEWCONTEXT_H
#include "kernel/types.h"

typedef struct _jgraphics t_jgraphics;

VEK_BEGIN_C
/* null for a null view, or one that keeps no context. */
VEK_API t_jgraphics *patcherview_get_jgraphics(void *view);
/* 0, or -1 for a null view (nothing is stored). */
VEK_API t_vek_err patcherview_set_jgraphics(void *view, t_jgraphics *g);
VEK_END_C
#endif
