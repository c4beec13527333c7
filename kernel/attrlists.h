/* The per-instance attribute state of several names in one call, answering
 * as the calls of attr.h for each name in turn; and the count that keeps
 * what a lookup of class attributes found. */
#ifndef VEK_KERNEL_ATTRLISTS_H
#define VEK_KERNEL_ATTRLISTS_H
#include "kernel/attr.h"

VEK_BEGIN_C
/* object_attr_getdisabled of n names into flags, -1 for a name the object lacks. */
VEK_API void object_attr_getdisabled_list(void *o, long n, symbol *const *names, long *flags);
/* object_attr_setinvisible of n names, the state installed once; answers
 * the first error (a name the object lacks is passed over). */
VEK_API t_vek_err object_attr_setinvisible_list(void *o, long n, symbol *const *names, long flag);
/* object_attr_attr_getvalueof of n settings of one attribute, the attribute
 * found once: setting i answers into ac[i] and av[i] (room given there is
 * used as the call uses it) and its error into err[i]. */
VEK_API void object_attr_attr_getvalueof_list(void *o, symbol *attrname, long n, symbol *const *settings, long *ac,
                                              atom **av, t_vek_err *err);
/* 1 when the object takes an attribute wholly from its class: it has no
 * attribute of its own of that name and holds no settings of its own for
 * the class's (so what the attribute and its settings answer depends on
 * the class's record alone); 0 otherwise, or when the class has none. */
VEK_API long object_attr_classonly(void *o, symbol *name);
/* A count bumped by every change that can make a lookup of a class's
 * attribute by name find another record: a class attribute added or
 * deleted, a superclass set, a class freed. An answer remembered with it
 * stands while it is unchanged. */
VEK_API unsigned long class_attr_changes(void);
VEK_END_C
#endif
