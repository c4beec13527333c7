/* The kernel's side of classes registered at first use (kernel/class.h has
 * the table's public calls): what the class lookup asks before it answers. */
#ifndef VEK_KERNEL_CLASSDEFER_H
#define VEK_KERNEL_CLASSDEFER_H
#include "kernel/class.h"

/* Runs the function of the waiting row naming name in the name space, if
 * any. True when rows were pending, so the caller looks again: another
 * thread may have registered the class meanwhile. */
bool class_deferred_settle(symbol *name_space, symbol *name);

#endif
