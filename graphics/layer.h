/* Box layers: off-screen images in which a box caches part of its drawing,
 * per view and per name, rebuilt only when invalid or when their pixel size
 * changes (image zoom capped at 4). The view's component of the box keeps
 * them and answers "getboxlayer", "invalidateboxlayer",
 * "invalidateallboxlayers" and "removeboxlayer". Main thread only. */
#ifndef VEK_GRAPHICS_LAYER_H
#define VEK_GRAPHICS_LAYER_H
#include "kernel/types.h"

typedef struct _jgraphics t_jgraphics;

VEK_BEGIN_C
VEK_API void boxlayer_initclass(void);   /* nobox class "boxlayer", made with its name */
/* null when the cached image is still good: then paint only. */
VEK_API t_jgraphics *jbox_start_layer(object *box, object *view, symbol *name, double width, double height);
VEK_API t_vek_err jbox_end_layer(object *box, object *view, symbol *name);
VEK_API t_vek_err jbox_paint_layer(object *box, object *view, symbol *name, double x, double y);
VEK_API t_vek_err jbox_invalidate_layer(object *box, object *view, symbol *name);
VEK_API t_vek_err jbox_remove_layer(object *box, object *view, symbol *name);
VEK_END_C
#endif
