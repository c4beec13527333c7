/* The object search results controller: a nobox class "objectsearch" that
 * answers a results box's "results_" messages with three rows echoing its
 * search text and refreshes the box when a "searchtext" notification
 * brings a new one. Main thread only. */
#ifndef VEK_BROWSER_OWNERS_OBJECTSEARCH_H
#define VEK_BROWSER_OWNERS_OBJECTSEARCH_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Registers the class. Start-up step. */
VEK_API void objectsearch_initclass(void);
VEK_END_C
#endif
