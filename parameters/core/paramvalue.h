/* The value traffic between a parameter-enabled object, its parameter data
 * object and the host: the owner's value requests, the value-changed path,
 * the linear-value setter through which every value reaches the owner, the
 * host tick with its update limit and deferral, the information queries,
 * and the two carriers that hold a pending update ("dataclock" on a
 * scheduler, "dataqelem" on the main thread).
 *
 * Threads: requests come from the main thread, the scheduler thread and
 * audio threads. The final step of the linear-value setter runs under
 * value_lock; tick_depth changes atomically around a host-driven hand-over
 * so the parameter recognises its own update when the owner answers; the
 * deferred update and the gesture reach the main thread through queue
 * elements, and nothing here touches a window or the hub's tables. */
#ifndef VEK_PARAMETERS_CORE_PARAMVALUE_H
#define VEK_PARAMETERS_CORE_PARAMVALUE_H
#include "kernel/types.h"

typedef struct _param_object t_param_object;

/* The request codes of object_parameter_value_set. */
enum {
    PARAM_REQUEST_SET_NORMALISED = 0,
    PARAM_REQUEST_SET_REAL = 1,
    PARAM_REQUEST_GET = 2,
    PARAM_REQUEST_SET_NORMALISED_SILENT = 3,
    PARAM_REQUEST_SET_REAL_SILENT = 4
};

/* What object_parameter_notify fills. */
typedef struct _param_notify_info {
    t_int32 type;    /* the info code, -1 for none */
    t_atom_long count;
    atom *atoms;     /* allocated for the caller */
} t_param_notify_info;

/* A pending update: the parameter, the task that completes it and its two
 * bytes (notify, from automation). */
typedef void *(*param_carrier_task)(t_param_object *owner, unsigned char *data);
typedef struct _param_carrier {
    object ob;
    t_param_object *owner;
    param_carrier_task task;
    unsigned char data[2];
    void *timer;     /* the clock or the queue element */
} t_param_carrier;

VEK_BEGIN_C
/* Exported services of parameter-enabled objects. */
VEK_API t_vek_err object_parameter_value_set(void *o, long request, double *normalised, double *real, long notify);
VEK_API t_vek_err object_parameter_value_get(void *o, long source, long scale, double *result);
VEK_API t_vek_err object_parameter_value_getvalueof(void *o, long *ac, atom **av);
VEK_API t_vek_err object_parameter_value_setvalueof(void *o, long ac, atom *av, long notify);
VEK_API t_vek_err object_parameter_value_setvalueof_nonotify(void *o, long ac, atom *av, long notify);
VEK_API t_vek_err object_parameter_value_changed(void *o, long notify);
VEK_API t_vek_err object_parameter_value_changed_nonotify(void *o, long notify);
VEK_API t_vek_err object_parameter_getinfo(void *o, long code, long *ac, atom **av);
VEK_API long object_parameter_is_initialized(void *o);
VEK_API t_atom_long object_parameter_get_order(void *o);
VEK_API long object_parameter_is_automated(void *o);
VEK_API t_vek_err object_parameter_wants_focus(void *o);
VEK_API long object_parameter_notify(void *o, symbol *s, symbol *msg, void *sender, void *data,
                                     t_param_notify_info *info);
VEK_API long object_parameter_is_in_endrestorepreset(void *o);
VEK_API symbol *object_parameter_get_effective_annotation_name(void *o, long *visible);
VEK_API void object_parameter_getcontextmenuitems(void *o, long *count, symbol **items, char **shortcuts,
                                                  char *checks);
VEK_API void object_parameter_contextaction(void *o, long item);
VEK_API void object_parameter_tarninfo_clear(void);

/* The linear-value setter: the value clipped, stepped and stored, and the
 * real value set on the owner's "valueof" under value_lock; 0. */
VEK_API t_vek_err param_object_parameter_tarnval_setter(t_param_object *x, double linear);
VEK_API long param_object_parameter_needs_update(t_param_object *x, double linear);
/* The linear value the setter stores for a requested one: clipped, stepped, and rounded unless Float. */
VEK_API double param_object_parameter_stored_linear(t_param_object *x, double linear);
/* The automation value, the two modulations, their ramps, ramp_pending and
 * last_tick_time change on any thread (host setters, ticks, restores):
 * they are read and written under the parameter's ramp lock. It is a leaf
 * lock, held for a few loads and stores; nothing is called while it is
 * held. */
VEK_API void param_ramp_lock(t_param_object *x);
VEK_API void param_ramp_unlock(t_param_object *x);
/* The automation value, read under the ramp lock. */
VEK_API double param_object_automation_value(t_param_object *x);
/* A host tick at now (scheduler milliseconds); 0. */
VEK_API t_vek_err param_object_tick(t_param_object *x, long force, double now);
VEK_API void param_object_defer_set(t_param_object *x, const unsigned char *payload);
VEK_API void param_object_tarn_gesture_begin(t_param_object *x);

/* Update timing. */
VEK_API void param_timing_init(void);
VEK_API t_param_carrier *param_dataclock_new(t_param_object *owner, param_carrier_task task, void *scheduler);
/* The update-limit clock's carrier, made at the first call after the
 * parameter is loaded into its hub; null before. Any thread. */
VEK_API t_param_carrier *param_speedlim_carrier(t_param_object *x);
VEK_API t_param_carrier *param_dataqelem_new(t_param_object *owner, param_carrier_task task);
VEK_API void *param_object_speedlim_cfn(t_param_object *x, unsigned char *data);
VEK_API void *param_object_defer_qfn(t_param_object *x, unsigned char *data);
VEK_API void param_object_tick_finish_apply_modulation(t_param_object *x, double time);
VEK_API void param_object_tick_finish_do_not_apply_modulation(t_param_object *x, double time);
VEK_API void param_object_tarn_gesture_begin_qfn(t_param_object *x);
VEK_END_C

#ifdef __cplusplus
/* Holds a parameter's ramp lock for a scope. */
struct param_ramp_guard {
    explicit param_ramp_guard(t_param_object *x) : x(x) { param_ramp_lock(x); }
    ~param_ramp_guard() { param_ramp_unlock(x); }
    param_ramp_guard(const param_ramp_guard &) = delete;
    param_ramp_guard &operator=(const param_ramp_guard &) = delete;
    t_param_object *x;
};
#endif
#endif
