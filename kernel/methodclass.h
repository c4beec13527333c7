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

/* The bit of o_flags that marks methods of the object's own. */
#define VEK_OBJFLAG_INSTANCEMETHODS 0x10

/* object_methodclass(o) for a caller that has had c answered for another
 * object and asks for the next: answered in place when o is a live object
 * of c (its header's first word is its class's) taking c's methods.
 * small: class_getflags(c) has CLASS_FLAG_SMALLHEADER (no o_flags). */
static inline vekclass *object_methodclass_after(void *o, vekclass *c, char small)
{
    const object *x = (const object *)o;
    if (x && x->o_magic == VEK_OBJECT_MAGIC && (const void *)x->o_messlist == (const void *)c &&
        (small || !(__atomic_load_n(&x->o_flags, __ATOMIC_RELAXED) & VEK_OBJFLAG_INSTANCEMETHODS)))
        return c;
    return object_methodclass(o);
}
VEK_END_C
#endif
