/* The start-up step that collects the object prototypes: the
 * application's "object-prototypes" folder (in its resources) first, then
 * each enabled package's, in package order. The table itself is the
 * patcher layer's (patcher/prototype.h), where drops and box edits read it. */
#ifndef VEK_BROWSER_PROTOTYPES_H
#define VEK_BROWSER_PROTOTYPES_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API void prototype_init5(void);
VEK_END_C

#endif
