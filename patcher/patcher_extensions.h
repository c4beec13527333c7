/* The extension points of the patcher layer's classes (kernel/extensions.h). */
#ifndef VEK_PATCHER_EXTENSIONS_H
#define VEK_PATCHER_EXTENSIONS_H
#include "kernel/extensions.h"

VEK_BEGIN_C
VEK_API extern const vek_class_extensions jpatcher_extensions;   /* "jpatcher" */
VEK_API extern const vek_class_extensions jpatchline_extensions; /* "jpatchline" */
VEK_API extern const vek_class_extensions newobj_extensions;     /* "newobj", the object box */
VEK_API extern const vek_class_extensions textfield_extensions;  /* "textfield" */
VEK_API extern const vek_class_extensions jbox_extensions;       /* every box class, from jbox_initclass */
VEK_END_C
#endif
