/*
 * Finds the class whose method lookups may be reused for an object, testing for a small header
 * first because such objects have no o_flags.
 */
#include "kernel/methodclass.h"
#include "kernel/internal.h"

static_assert(VEK_OBJFLAG_INSTANCEMETHODS == OBJFLAG_INSTANCEMETHODS, "the public bit is the kernel's");

vekclass *object_methodclass(void *o)
{
    if (!object_valid_fast(o))
        return nullptr;
    vekclass *c = vek_class_of(o);
    if (!(c->c_flags & CLASS_FLAG_SMALLHEADER) &&
        (__atomic_load_n(&((const object *)o)->o_flags, __ATOMIC_RELAXED) & OBJFLAG_INSTANCEMETHODS))
        return nullptr;
    return c;
}
