/* Loading a parameter into its hub, and the owner's "valueof" attribute.
 *
 * Loading registers the parameter in the name table of its hub holder under
 * a unique long name (a taken name gets "[n]" after its base, the text
 * before its first "["), takes over a deleted parameter of that name (its
 * whole state when an undo brings the box back), applies what the hub
 * cached for the box, normalises the linear value and applies the initial
 * value when that is due: at once for a box added to a running patcher,
 * after the hub has gathered during the load of its top-level patcher.
 *
 * "valueof" reads and writes the owner's value on behalf of the parameter;
 * what a write does depends on the innermost setting context (see
 * paramcontext.h). Main thread, except "valueof", which host-driven ticks
 * write from the scheduler thread. */
#ifndef VEK_PARAMETERS_CORE_PARAMLOAD_H
#define VEK_PARAMETERS_CORE_PARAMLOAD_H
#include "kernel/types.h"

typedef struct _param_object t_param_object;

VEK_BEGIN_C
VEK_API void param_object_loadfn(t_param_object *x);
VEK_API t_vek_err object_valueof_get(void *owner, void *attr, long *ac, atom **av);
VEK_API t_vek_err object_valueof_set(void *owner, void *attr, long ac, atom *av);
/* 1 or 0 for the saved "parameter_enable" of the box being made, -1 when unknown. */
VEK_API long object_parameter_getenable_savestate(void);
VEK_API t_vek_err parameter_default_bang(void *o);
VEK_END_C
#endif
