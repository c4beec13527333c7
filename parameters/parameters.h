/* The parameter system's start-up and shutdown: the one step of the
 * start-up list that registers the parameter classes, symbols and colours,
 * and the release of what the global parameter state holds. */
#ifndef VEK_PARAMETERS_PARAMETERS_H
#define VEK_PARAMETERS_PARAMETERS_H
#include "kernel/class.h"
#include "kernel/types.h"

VEK_BEGIN_C
/* Main thread, once (later calls do nothing); after the patcher layer's
 * classes and the colour registry exist. */
VEK_API void parameter_init(void);
VEK_API void parameter_free(void);
/* The classes parameter_init leaves to their first use, with the functions
 * that register them. */
VEK_API const t_class_deferred *parameter_deferred_rows(long *count);
VEK_END_C
#endif
