/* Two nobox classes through which a script host outside this system
 * follows parameters by name: "paramlistener" (arguments: a patcher and a
 * long name) reads and sets one parameter's value and announces "modified"
 * when it changes; "paraminfoprovider" (argument: a patcher) lists the
 * names of the top patcher's parameters, describes each, reports the names
 * added and removed since its last look, and announces "modified" once per
 * burst of such changes. Both are made by name (object_new in "nobox")
 * and registered under a unique name so that clients can attach to them.
 * Main thread. */
#ifndef VEK_PARAMETERS_HUB_PARAMLISTENERS_H
#define VEK_PARAMETERS_HUB_PARAMLISTENERS_H
#include "kernel/types.h"

VEK_BEGIN_C
VEK_API void parameter_jsutils_init(void);
VEK_END_C
#endif
