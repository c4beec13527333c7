/* Inlets and proxies. The leftmost inlet is the object itself; further
 * inlets forward to their owner, renaming or converting as they were made. */
#ifndef VEK_KERNEL_INLET_H
#define VEK_KERNEL_INLET_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API inlet *inlet4(void *o, void *owner, const char *msg, const char *newmsg);
VEK_API inlet *inlet_new(void *o, const char *msg);
VEK_API inlet *intin(void *o, short n);
VEK_API inlet *floatin(void *o, short n);
VEK_API void inlet_to(inlet *x, void *to);
VEK_API void inlet_chain(inlet *x, void *forward);
VEK_API inlet *inlet_nth(void *o, long n);
VEK_API inlet *inlet_next(inlet *x);                  /* the inlet to its right, or null */
VEK_API long inlet_count(void *o);                    /* including the leftmost */
VEK_API void *inlet_owner(inlet *x);
VEK_API long inlet_getnum(inlet *x);                  /* 1 for the first further inlet */
VEK_API short inlet_getposition(inlet *x);
VEK_API void inlet_setposition(inlet *x, short pos);
VEK_API void inlet_delete(inlet *x);
VEK_API void inlet_free_all(void *owner);
VEK_API t_vek_err inlet_move(inlet *x, long n); /* to be further inlet n (1 the first; past the end: last) */
VEK_API long inlet_isinlet(void *p);                  /* p is an inlet record */
VEK_API void *proxy_new(void *owner, long id, long *stuffloc);
VEK_API void *proxy_construct(void *owner, long id);
VEK_API void proxy_delete(void *proxy);
VEK_API long proxy_getinlet(void *owner);
VEK_API void *proxy_getcurrent(void);
VEK_API void proxy_initclass(void);                   /* the "proxies" start-up step */
VEK_API void proxy_set_anythingmap(void *proxy, symbol *sel);
VEK_END_C
#endif
