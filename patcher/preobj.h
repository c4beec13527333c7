/* Preset slots: one slot's stored flag and its data, an atom array that
 * starts as the single long 0. The old text form's "vpreset" collector
 * gathers them while a patcher loads; the preset box made next adopts
 * them. */
#ifndef VEK_PATCHER_PREOBJ_H
#define VEK_PATCHER_PREOBJ_H
#include "kernel/types.h"

struct preobj_rec {
    object ob;
    char used;
    char flag;
    _atomarray *data; /* owned */
};

VEK_BEGIN_C
VEK_API void *preobj_new(void);
/* The slots of the collector bound to "#X" (the caller's from now on; the
 * collector is freed and "#X" unbound), or null when none is collecting. */
VEK_API _linklist *vpreset_adopt(void);
VEK_END_C

#endif
