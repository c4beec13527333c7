/* A small stand-in for the outside audio library's sample buffers: named
 * buffers of interleaved 32-bit float samples (frame f, channel c at
 * f * channels + c), published the way the library publishes them, as six
 * functions on the bound-object slots of "##buffer_ref_new##",
 * "##buffer_ref_getobject##", "##buffer_getframecount##",
 * "##buffer_getchannelcount##", "##buffer_locksamples##" and
 * "##buffer_unlocksamples##". A buffer object answers "sizeinsamps"
 * (frames, channels: resized, samples zeroed) and "dirty".
 *
 * The samples of a buffer are guarded by its own mutex from lock to
 * unlock, so a resize waits for a reader or writer to finish. */
#ifndef VEK_OBJECTS_AUDIOBUFFER_H
#define VEK_OBJECTS_AUDIOBUFFER_H
#include "kernel/types.h"

VEK_BEGIN_C
/* Publishes the six functions (once). */
void audiobuffer_init(void);
/* A buffer registered under name, zero-filled; free it with object_free. */
void *audiobuffer_new(symbol *name, long frames, long channels);
/* The samples without locking, with the buffer's size (for checks). */
const float *audiobuffer_peek(void *buffer, long *frames, long *channels);
/* Times the buffer was told "dirty". */
long audiobuffer_dirtycount(void *buffer);
VEK_END_C
#endif
