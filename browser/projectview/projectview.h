/* The project window's boxes: "projectview" (a project's items as a tree),
 * "dividerbox", and the duplicate-project client of the save-by-name bar. */
#ifndef VEK_BROWSER_PROJECTVIEW_PROJECTVIEW_H
#define VEK_BROWSER_PROJECTVIEW_PROJECTVIEW_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* The classes "projectview" and "dividerbox" (start-up). */
VEK_API void projectview_initclass(void);
/* The class "projectsave" (start-up). */
VEK_API void projectsave_initclass(void);
VEK_END_C
#endif
