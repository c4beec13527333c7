/* The scripted drawing object: the "nobox" class "mgraphics", a drawing
 * context behind named messages, and its value companions
 * "mgraphics_pattern", "mgraphics_path" and "mgraphics_svg". An instance
 * either draws into an image surface of its own or, made with a box, into
 * the context its owner sets through the "jgraphics" attribute. With
 * "relative_coords" on, coordinates put the origin in the middle of the
 * drawing area with y upwards, the height running from -1 to 1. */
#ifndef VEK_GRAPHICS_MGRAPHICS_H
#define VEK_GRAPHICS_MGRAPHICS_H
#include "graphics/jgraphics.h"

typedef struct _mgraphics {
    object ob;
    void *obex;
    t_atom_long autosketch;      /* kept for the driving code */
    t_atom_long autopaint;
    t_atom_long autofill;        /* shape messages fill at once */
    t_atom_long relative_coords;
    t_jgraphics *g;              /* "jgraphics": the context drawn into */
    t_jsurface *surface;         /* owned when standalone, else null */
    object *box;                 /* the box drawn for, or null */
    t_atom_long size[2];         /* the drawing area, width and height */
    object *view;                /* the patcher view being painted */
} t_mgraphics;

typedef struct _mgraphics_pattern {
    object ob;
    t_jpattern *pattern; /* owned reference, may be null */
} t_mgraphics_pattern;

typedef struct _mgraphics_path {
    object ob;
    t_jpath *path;       /* owned, may be null */
} t_mgraphics_path;

typedef struct _mgraphics_svg {
    object ob;
    t_jsvg *svg;         /* the drawing, owned, may be null */
    t_atom_long loaded;  /* "loaded": 1 while a drawing is held */
    void *remap;         /* the colour map with its pairs, owned, may be null */
} t_mgraphics_svg;

VEK_BEGIN_C
/* Registers the four classes (and "sketch_image") once; later calls do nothing. */
VEK_API void mgraphics_initclass(void);
VEK_END_C

#ifdef __cplusplus
/* New companions holding what they are given (each takes the reference). */
t_mgraphics_pattern *mgraphics_pattern_wrap(t_jpattern *p);
t_mgraphics_path *mgraphics_path_wrap(t_jpath *p);
void mgraphics_companions_initclasses(void);
#endif
#endif
