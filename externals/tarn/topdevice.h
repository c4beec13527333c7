/* The host device of the top-level patcher a box sits in, as the MIDI
 * tool bundles look it up. */
#ifndef VEK_EXTERNALS_TARN_TOPDEVICE_H
#define VEK_EXTERNALS_TARN_TOPDEVICE_H
#include "externals/tarn/hostcalls.h"
#include "kernel/vek.h"

/* The device of x's top-level patcher, with that patcher and x's box; null
 * (and *top, *box untouched) when x has no patcher, no box or its top-level
 * patcher holds no device. */
inline object *tarn_top_device(object *x, object **top, void **box)
{
    void *p = nullptr, *device = nullptr, *b = nullptr;
    if (object_obex_lookup(x, gensym("#P"), &p) != VEK_ERR_NONE || !p)
        return nullptr;
    object *t = (object *)jpatcher_get_toppatcher(p);
    if (!t || object_obex_lookup(t, gensym("##plugdevice##"), &device) != VEK_ERR_NONE || !device)
        return nullptr;
    if (object_obex_lookup(x, gensym("#B"), &b) != VEK_ERR_NONE || !b)
        return nullptr;
    *top = t;
    *box = b;
    return (object *)device;
}
#endif
