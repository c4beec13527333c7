/* What a parameter asks of its hub. The hub sits above the parameter and
 * fills this table from its class's start-up step (param_hub_init); until
 * then no patcher has a hub, and a parameter without one asks nothing.
 * The table is set once, on the main thread, before any other thread
 * reads it. */
#ifndef VEK_PARAMETERS_CORE_HUBCALLS_H
#define VEK_PARAMETERS_CORE_HUBCALLS_H
#include "kernel/types.h"

typedef struct _param_object t_param_object;
typedef struct _param_hub t_param_hub;

typedef struct param_hub_calls {
    /* The hub of a hub holder, made with its tables when create is set. */
    t_param_hub *(*of_patcher)(void *patcher, long create);
    /* The scheduler of the hub's patcher. */
    void *(*scheduler)(t_param_hub *hub);
    /* Whether a restore is being applied or open. */
    long (*inrestore)(t_param_hub *hub);
    /* Whether the hub may answer a box path with values it keeps (saved
     * values, or a deleted parameter in its set). */
    long (*keeps_values)(t_param_hub *hub);
    /* The host device's state the hub last heard. */
    t_uint32 (*devicestate)(t_param_hub *hub);
    /* A parameter of the hub's set became bogus. */
    void (*bogus_listed)(t_param_hub *hub);
    /* A parameter's value changed: the host, the map and the windows follow. */
    void (*value_changed)(t_param_hub *hub, t_param_object *p);
    /* The local value change of a parameter through its hub's automation. */
    void (*set_automation_value)(t_param_object *p, double value);
} param_hub_calls;

VEK_BEGIN_C
VEK_API void param_object_set_hub_calls(const param_hub_calls *calls);
/* The table set, null before. */
VEK_API const param_hub_calls *param_object_hub_calls(void);
VEK_END_C
#endif
