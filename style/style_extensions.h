/* The extension point of the style layer's "defaults" class (kernel/extensions.h). */
#ifndef VEK_STYLE_EXTENSIONS_H
#define VEK_STYLE_EXTENSIONS_H
#include "kernel/extensions.h"

VEK_BEGIN_C
VEK_API extern const vek_class_extensions defaults_extensions;
VEK_END_C
#endif
