/* The kernel's side of classes registered at first use (kernel/class.h has
 * the table's public calls): what the class lookup asks before it answers. */
#ifndef VEK_KERNEL_CLASSDEFER_H
#define VEK_KERNEL_CLASSDEFER_H
#include "kernel/class.h"

/* Runs the function of the waiting row naming name in the name space, if
 * any. True when rows were pending, so the caller looks again: another
 * thread may have registered the class meanwhile. */
bool class_deferred_settle(symbol *name_space, symbol *name);

/* Returns once no function is under way on another thread. A function
 * registers its classes before it has finished setting them up, so a class
 * found while one runs is answered only after it is done; on the thread
 * running it, returns at once. */
void class_deferred_wait(void);

#endif
