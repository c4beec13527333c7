/* The extension points of the parameter classes (kernel/extensions.h). */
#ifndef VEK_PARAMETERS_EXTENSIONS_H
#define VEK_PARAMETERS_EXTENSIONS_H
#include "kernel/extensions.h"

VEK_BEGIN_C
VEK_API extern const vek_class_extensions param_hub_extensions;            /* "param_hub" */
VEK_API extern const vek_class_extensions parameter_map_window_extensions; /* "parameter_map_window" */
VEK_END_C
#endif
