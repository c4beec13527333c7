/* The legacy colour numbers of older patchers and externals: sixteen box
 * colours (1 to 15 settable, kept in "vekboxcolors.txt") and a fixed
 * palette of forty-eight. Channels are 16-bit. Main thread only. */
#ifndef VEK_STYLE_BOXCOLOR_H
#define VEK_STYLE_BOXCOLOR_H
#include "kernel/types.h"

typedef struct boxcolor16 {
    unsigned short red, green, blue;
} boxcolor16;

VEK_BEGIN_C
VEK_API long boxcolor_init(void);   /* reads the preferences file through the `vek` object */
VEK_API void boxcolor_setcolor(long index, const boxcolor16 *c, long save);
VEK_API void boxcolor_saveprefs(void);
VEK_API void box_getcolor(void *o, long index, boxcolor16 *out);
VEK_API void palette_getcolor(void *o, long index, boxcolor16 *out);
VEK_API long boxcolor_rgb2index(const boxcolor16 *c);   /* exact match among 0 to 15, else -1 */
VEK_END_C
#endif
