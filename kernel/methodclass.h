/* The class whose methods answer an object: what lets a caller that sends
 * one message to many objects look its method up once per class. */
#ifndef VEK_KERNEL_METHODCLASS_H
#define VEK_KERNEL_METHODCLASS_H
#include "kernel/types.h"

VEK_BEGIN_C
/* The class that, with its superclasses, holds every method a message to o
 * finds (object_method_typed, typedmess); null when o is not a valid
 * object or has methods of its own, which are found first. */
VEK_API vekclass *object_methodclass(void *o);
VEK_END_C
#endif
