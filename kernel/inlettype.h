/* What an inlet accepts: the message it was made for ("int", "signal"),
 * or the empty symbol for an inlet that takes any message. */
#ifndef VEK_KERNEL_INLETTYPE_H
#define VEK_KERNEL_INLETTYPE_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API symbol *inlet_gettype(inlet *x);
VEK_END_C
#endif
