/* The per-thread message stack, the stack guard and the message debugger. */
#ifndef VEK_KERNEL_MSGSTACK_H
#define VEK_KERNEL_MSGSTACK_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API void msg_stack_init(void);                    /* the "message stack" start-up step */
VEK_API long msg_stack_contains_object(void *o);
VEK_API long msg_stack_depth(void);
VEK_API void msg_stack_push(void *o, symbol *sel);    /* used by the dispatcher */
VEK_API void msg_stack_pop(void);
VEK_API long msg_stack_overflowed(void);              /* outlets are disabled on this thread */
VEK_API void msg_stack_clearoverflow(void);
VEK_API extern long g_msg_debug_intraceloop;
VEK_API extern long g_vek_trace;
VEK_API void msg_stack_traceloop(void);
VEK_API long msg_debug_canstep(void);
VEK_API long msg_debug_canpause(void);
VEK_API void msg_debug_step(void);
VEK_API void msg_debug_continue(void);
VEK_API void msg_debug_abort(void);
VEK_API void msg_debug_pause(void);
VEK_API void msg_debug_autocontinue(void);
VEK_API void msg_debug_setautostep(long flag);
VEK_END_C
#endif
