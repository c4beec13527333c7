/* Where the programs find the files they read beside themselves. */
#ifndef VEK_FILES_APPFOLDER_H
#define VEK_FILES_APPFOLDER_H
#include "kernel/types.h"

VEK_BEGIN_C
/* The native folder of those files: the executable's own folder, or
 * PREFIX/lib/vek for a program installed as PREFIX/bin/NAME beside it.
 * Empty when the executable is unknown. */
VEK_API const char *path_appfolder_native(void);
VEK_END_C
#endif
