/* The inlet and outlet boxes of subpatchers (box classes "inlet" and
 * "outlet"): each gives the box that holds its patcher one inlet or outlet,
 * ordered by the boxes' patching x. */
#ifndef VEK_PATCHER_JINOUT_H
#define VEK_PATCHER_JINOUT_H
#include "kernel/types.h"
#include "patcher/jpatcher.h"

VEK_BEGIN_C
VEK_API void jinlet_initclass(void);
VEK_API void joutlet_initclass(void);
/* The 1-based place of the box's inlet (outlet) on the holding box, 0 when
 * the patcher has no holding box or the box does not list it. */
VEK_API long jinlet_getindex(void *box);
VEK_API long joutlet_getindex(void *box);
/* The inlet or outlet box that stands behind a patcher's inlet or outlet
 * record, or null. */
VEK_API _jbox *jinout_boxofrecord(void *record);
VEK_END_C
#endif
