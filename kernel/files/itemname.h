/* Names given for new files and folders. */
#ifndef VEK_FILES_ITEMNAME_H
#define VEK_FILES_ITEMNAME_H
#include "kernel/types.h"

VEK_BEGIN_C
/* Whether a name given for a new file or folder (a template, snapshot,
 * style or settings name as a user typed it) is blank: null, empty, or
 * white space only. Such a name is refused as the empty one is. */
VEK_API short path_blankname(const char *name);
VEK_END_C
#endif
