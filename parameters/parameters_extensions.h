/* The extension points of the parameter classes (kernel/extensions.h),
 * each declared beside its class: param_hub_extensions ("param_hub") and
 * parameter_map_window_extensions ("parameter_map_window"). */
#ifndef VEK_PARAMETERS_EXTENSIONS_H
#define VEK_PARAMETERS_EXTENSIONS_H
#include "parameters/hub/paramhub.h"
#include "parameters/mapping/parammapwindow.h"
#endif
