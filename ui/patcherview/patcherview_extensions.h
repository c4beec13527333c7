/* The extension point of "patcherview" (kernel/extensions.h). */
#ifndef VEK_UI_PATCHERVIEW_EXTENSIONS_H
#define VEK_UI_PATCHERVIEW_EXTENSIONS_H
#include "kernel/extensions.h"

VEK_BEGIN_C
VEK_API extern const vek_class_extensions patcherview_extensions;
VEK_END_C
#endif
