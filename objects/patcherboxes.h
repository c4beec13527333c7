/* The patcher-facing boxes: thispatcher, which passes its messages to the
 * patcher that holds it (and whose outlets carry the patcher's answers),
 * and pcontrol, which controls the subpatchers connected to its outlet. */
#ifndef VEK_OBJECTS_PATCHERBOXES_H
#define VEK_OBJECTS_PATCHERBOXES_H
#include "kernel/vek.h"

VEK_BEGIN_C
VEK_API void thispatcher_initclass(void);
VEK_API void pcontrol_initclass(void);
/* The left (information) and right (path) outlet of the thispatcher box
 * whose message is being dispatched on this thread, or null. */
VEK_API outlet *thispatcher_getoutlet1(void);
VEK_API outlet *thispatcher_getoutlet2(void);
VEK_END_C
#endif
