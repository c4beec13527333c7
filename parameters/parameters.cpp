/* The parameter system's start-up step and shutdown, in their fixed order:
 * the symbols and code tables first (the class declarations read them),
 * then the parameter data object, the formatting object of custom units
 * and the global parameter state with its host colours. */
#include "parameters/parameters.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramsyms.h"
#include "parameters/core/sprintfbox.h"
#include "parameters/windows/paramcolors.h"

VEK_BEGIN_C

void parameter_init(void)
{
    if (param_object_class)
        return;
    parameter_symbol_init();
    parameter_symtab_init();
    parameter_utils_init();
    param_object_initclass();
    sprintf_initclass();
    param_global_init();
}

void parameter_free(void) { param_global_shutdown(); }

VEK_END_C
