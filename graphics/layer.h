/* Box layers: off-screen images in which a box caches part of its drawing,
 * per view and per name, rebuilt only when invalid or when their pixel size
 * changes (image zoom capped at 4). The view's component of the box keeps
 * them and answers "getboxlayer", "invalidateboxlayer",
 * "invalidateallboxlayers" and "removeboxlayer". Main thread only. */
#ifndef VEK_GRAPHICS_LAYER_H
#define VEK_GRAPHICS_LAYER_H
#include "kernel/types.h"

typedef struct _jgraphics t_jgraphics;
typedef struct _jsurface t_jsurface;

VEK_BEGIN_C
VEK_API void boxlayer_initclass(void);   /* nobox class "boxlayer", made with its name */
/* null when the cached image is still good: then paint only. */
VEK_API t_jgraphics *jbox_start_layer(object *box, object *view, symbol *name, double width, double height);
VEK_API t_vek_err jbox_end_layer(object *box, object *view, symbol *name);
VEK_API t_vek_err jbox_paint_layer(object *box, object *view, symbol *name, double x, double y);
VEK_API t_vek_err jbox_invalidate_layer(object *box, object *view, symbol *name);
VEK_API t_vek_err jbox_remove_layer(object *box, object *view, symbol *name);
/* A layer's picture kept by its caller, made and put down exactly as a box
 * layer is: k is the view's pixels per box unit (jlayer_pixelscale), width
 * and height in box units. Null (and no surface) when the picture would be
 * empty or refused for its size. */
VEK_API double jlayer_pixelscale(object *view);
VEK_API t_jgraphics *jlayer_create(double k, double width, double height, t_jsurface **surface);
VEK_API void jlayer_paint(t_jgraphics *g, t_jsurface *surface, double k, double width, double height, double x,
                          double y);
VEK_END_C
#endif
