/* What the hub tells the parts of the parameter system above it that
 * follow its patcher tree: the map of a top-level patcher and the snapshot
 * lists. Each fills its entries from its own start-up step
 * (parameter_map_init, snapshotlist_initclass); until then the hub tells
 * them nothing. Set once, on the main thread, before any other thread
 * reads them. */
#ifndef VEK_PARAMETERS_HUB_HUBFOLLOWERS_H
#define VEK_PARAMETERS_HUB_HUBFOLLOWERS_H
#include "kernel/types.h"

typedef struct param_hub_map_calls {
    /* A parameter's value changed: the map's value of that long name follows. */
    void (*valueof_set)(void *patcher, symbol *longname);
    /* A top-level patcher's mappings into a saved dictionary, and back
     * from one (0, or -1 when there is nothing to restore). */
    long (*appendtodictionary)(void *patcher, _dictionary *d);
    long (*fromdictionary)(void *patcher, _dictionary *d, long onlyexisting);
} param_hub_map_calls;

VEK_BEGIN_C
VEK_API void param_hub_set_map_calls(const param_hub_map_calls *calls);
/* The map's entries, null before they are set. */
VEK_API const param_hub_map_calls *param_hub_get_map_calls(void);
/* The user changed a value: the current snapshot of the owner no longer
 * matches what the user sees. */
VEK_API void param_hub_set_snapshot_devalidate(void (*devalidate)(void *owner));
VEK_END_C
#endif
