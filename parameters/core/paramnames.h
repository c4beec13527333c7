/* The name tables of a hub holder: the table of long names (long name ->
 * parameter; it owns its parameters), registered in the name space
 * "\"parameter\"" under "__parameter_<holder>", and the reverse table
 * (parameter -> long name), the name symbol's bound object. Main thread. */
#ifndef VEK_PARAMETERS_CORE_PARAMNAMES_H
#define VEK_PARAMETERS_CORE_PARAMNAMES_H
#include "kernel/types.h"

VEK_BEGIN_C
/* "__parameter_%p" of the patcher; the empty symbol without one. */
VEK_API symbol *param_object_patcher_to_hashtab_name(void *patcher);
/* The name table and reverse table of a registry name, null when missing. */
VEK_API _hashtab *param_hub_nametable(symbol *key);
VEK_API _hashtab *param_hub_reversetable(symbol *key);
/* Makes the holder's two tables when its name has none yet. */
VEK_API void param_nametables_make(void *patcher);
VEK_END_C
#endif
