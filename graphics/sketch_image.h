/* Image buffers: the "nobox" class "sketch_image", an off-screen ARGB image
 * that clients make by name and drive by message (pixel and channel edits,
 * fills, copies between images, rescaling, colour keys, named matrices). Its
 * surface is handed out by the private messages "getsurface" and
 * "get_image_surface" without a reference. */
#ifndef VEK_GRAPHICS_SKETCH_IMAGE_H
#define VEK_GRAPHICS_SKETCH_IMAGE_H
#include "graphics/jgraphics.h"

typedef struct _sketch_image {
    object ob;
    void *obex;
    t_atom_long width, height;
    t_jsurface *surface; /* owned, one reference; null after a failed rebuild or read */
} t_sketch_image;

/* Sides and pixel counts above these are refused with an error naming the size. */
#define SKETCH_IMAGE_MAX_SIDE 32768L
#define SKETCH_IMAGE_MAX_PIXELS (64L * 1024 * 1024)

/* The 552-byte matrix description exchanged with named matrices. */
typedef struct _sketch_matrix_info {
    t_atom_long size;
    symbol *type;
    t_atom_long flags;
    t_atom_long dimcount;
    t_atom_long dim[32];
    t_atom_long dimstride[32];
    t_atom_long planecount;
} t_sketch_matrix_info;

VEK_BEGIN_C
/* Registers the class once (a start-up step); later calls do nothing. */
VEK_API void sketch_image_init(void);
VEK_END_C

#ifdef __cplusplus
/* Whether w x h (each at least 1) may be made; otherwise posts, for who, why not. */
bool sketch_size_allowed(const char *who, long w, long h);
#endif
#endif
