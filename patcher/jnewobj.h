/* The object box (box class "newobj", alias "newex"): a text box that makes
 * the object its text names and wraps it. */
#ifndef VEK_PATCHER_JNEWOBJ_H
#define VEK_PATCHER_JNEWOBJ_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API void jnewobj_initclass(void);
VEK_API void jbogus_placeholder_initclass(void);  /* the empty placeholder object "jbogus" */
VEK_API long patcher_boxname(void *x, void *box, symbol **out);
VEK_END_C
#endif
