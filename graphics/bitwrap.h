/* Filtered resampling of 4-byte-per-pixel bitmaps with a separable filter:
 * along x into a float buffer, then along y into the destination. */
#ifndef VEK_GRAPHICS_BITWRAP_H
#define VEK_GRAPHICS_BITWRAP_H
#include "kernel/types.h"

typedef struct _bitwrap_bitmap {
    unsigned char *pixels;  /* first byte of row 0 */
    t_int32 width, height;
    t_int32 rowbytes;
    t_int32 bytesperpixel;  /* must be 4 */
    t_int32 bitsperchannel; /* the same in source and destination */
    t_int32 reserved1;
    int64_t reserved2;
} t_bitwrap_bitmap;

typedef double (*t_bitwrap_filter)(double x);

VEK_BEGIN_C
/* 0 when the destination was filled; -1 for mismatched descriptors, a null
 * filter or a size below 2 in either direction. An exported filter brings its
 * own support; any other function uses the support given. */
VEK_API long bitwrap_interp(const t_bitwrap_bitmap *src, t_bitwrap_bitmap *dst, t_bitwrap_filter filter,
                            double support);
VEK_API t_bitwrap_filter bitwrap_filter_default(const t_bitwrap_bitmap *src, const t_bitwrap_bitmap *dst);
VEK_API double bitwrap_filter_filter(double x);
VEK_API double bitwrap_box_filter(double x);
VEK_API double bitwrap_triangle_filter(double x);
VEK_API double bitwrap_bell_filter(double x);
VEK_API double bitwrap_bspline_filter(double x);
VEK_API double bitwrap_mitchell_filter(double x);
VEK_API double bitwrap_lanczos3_filter(double x);
VEK_API long bitwrap_wrap_gworld(void *any);
/* Start-up and shutdown steps: the filter tables (quit releases them). */
void bitwrap_init(void);
void bitwrap_quit(void);
/* How many filter tables were built (each once, at its filter's first use). */
long bitwrap_table_builds(void);
VEK_END_C
#endif
