/* Child processes and their watchers. */
#ifndef VEK_KERNEL_SYSPROCESS_H
#define VEK_KERNEL_SYSPROCESS_H
#include "kernel/types.h"

typedef t_ptr_int t_sysprocess;  /* 0 means none */

VEK_BEGIN_C
VEK_API t_sysprocess sysprocess_launch_withflags(const char *path, const char *args, long quotes, long flags);
/* The same with the arguments after the program as they are, one per
 * element of a null-terminated vector: nothing is split or unquoted. */
VEK_API t_sysprocess sysprocess_launch_argv(const char *path, const char *const *args, long flags);
VEK_API long sysprocess_isrunning(t_sysprocess p);
VEK_API long sysprocess_kill(t_sysprocess p);
VEK_API long sysprocess_getid(t_sysprocess p);
VEK_API long sysprocess_getcurrentid(void);
VEK_API long sysprocess_activate(long pid);
VEK_API long sysprocess_waitforexit(t_sysprocess p, long timeout_ms, long *status); /* 0 when it ended */
VEK_API void sysprocess_release(t_sysprocess p);
/* Calls fn(arg) once, on the main thread when it pumps, when the child ends. Freed with object_free. */
VEK_API object *sysprocesswatcher_new(t_sysprocess p, void (*fn)(void *), void *arg);
VEK_API void sysprocesswatcher_initclass(void);       /* the nobox class "sysprocesswatcher"; idempotent */
VEK_END_C
#endif
