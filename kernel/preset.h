/* Handing an object's state to a preset box that is storing a slot. While
 * a store runs, the symbol "_preset" is bound to the message buffer being
 * filled; each call appends one message "object class selector args...".
 * Outside a store these calls do nothing. */
#ifndef VEK_KERNEL_PRESET_H
#define VEK_KERNEL_PRESET_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API void preset_store(const char *format, ...);  /* binbuf_vinsert's format */
VEK_API void preset_set(object *x, t_atom_long value); /* x, its class, "set", value */
VEK_API void preset_int(object *x, t_atom_long value); /* x, its class, "int", value */
VEK_END_C

#endif
