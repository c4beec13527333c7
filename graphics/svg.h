/* SVG drawings: vector images parsed once from SVG text and drawn at any
 * size, a shared cache of drawings loaded by name from the search path, and
 * recoloured copies. A damaged drawing is refused with an error and never
 * half-drawn. Main thread only. */
#ifndef VEK_GRAPHICS_SVG_H
#define VEK_GRAPHICS_SVG_H
#include "kernel/types.h"

typedef struct _jgraphics t_jgraphics;

typedef struct _jsvg t_jsvg;
typedef struct _jsvg_remap t_jsvg_remap;

VEK_BEGIN_C
VEK_API t_jsvg *jsvg_create_from_xmlstring(const char *xml);
VEK_API t_jsvg *jsvg_create_from_file(const char *filename, short path);
VEK_API t_jsvg *jsvg_create_from_resource(const void *bundle, const char *resname);
VEK_API void jsvg_destroy(t_jsvg *svg);
VEK_API void jsvg_get_size(t_jsvg *svg, double *width, double *height);
VEK_API void jsvg_render(t_jsvg *svg, t_jgraphics *g);
/* flags bit 1 (value 2): fit the view box and clip to it. */
VEK_API void jgraphics_draw_jsvg(t_jgraphics *g, t_jsvg *svg, _rect *r, long flags, double opacity);

/* The cache: handles belong to it; callers borrow them. */
VEK_API void jsvg_load_cached(symbol *name, t_jsvg **out);
VEK_API void jsvg_uncache_drawable(symbol *name);
VEK_API void jgraphics_shutdown(void);

VEK_API t_jsvg_remap *jsvg_remap_create(t_jsvg *svg);
VEK_API void jsvg_remap_destroy(t_jsvg_remap *remap);
VEK_API void jsvg_remap_addcolor(t_jsvg_remap *remap, const _jrgba *from, const _jrgba *to);
/* Shapes of the colour from get the fill dictionary's fill (a plain colour or a
 * gradient over each shape's bounds); a colour mapping of the same colour gives way. */
VEK_API void jsvg_remap_addfill(t_jsvg_remap *remap, const _jrgba *from, _dictionary *fill);
VEK_API void jsvg_remap_addsinglecolor(t_jsvg_remap *remap, const _jrgba *color);
VEK_API void jsvg_remap_perform(t_jsvg_remap *remap, t_jsvg **out);
VEK_END_C
#endif
