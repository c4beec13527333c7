/* Class extras: per-class named values (the class's "prototype" dictionary
 * among them), kept in the class record's table, made on the first store. */
#ifndef VEK_KERNEL_DATA_CLASS_EXTRA_H
#define VEK_KERNEL_DATA_CLASS_EXTRA_H
#include "kernel/types.h"

VEK_BEGIN_C
/* 0; -2 for a null class, key or value; -1 when the table cannot be made.
 * A replaced object value is freed. */
VEK_API t_vek_err class_extra_store(vekclass *c, symbol *key, void *value);
/* The value, or null (also for a null class or key, or a class without extras). */
VEK_API void *class_extra_lookup(vekclass *c, symbol *key);
VEK_END_C
#endif
