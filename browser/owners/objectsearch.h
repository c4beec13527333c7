/* The object search results controller: a nobox class "objectsearch" that
 * answers a results box's "results_" messages with three rows echoing its
 * search text and refreshes the box when a "searchtext" notification
 * brings a new one. Main thread only. */
#ifndef VEK_BROWSER_OWNERS_OBJECTSEARCH_H
#define VEK_BROWSER_OWNERS_OBJECTSEARCH_H
#include "kernel/vek.h"

/* The controller's record: whoever makes one for a results box fills in
 * its patcher, host and results view. */
struct t_objectsearch {
    object ob;
    object *patcher;     /* freed with the controller */
    object *view;
    object *host;        /* the key of the class's instance table */
    object *resultsview; /* sent "refresh" when the text changes */
    symbol *text;        /* the search text, the empty symbol at first */
};

VEK_BEGIN_C
/* Registers the class. Start-up step. */
VEK_API void objectsearch_initclass(void);
VEK_END_C
#endif
