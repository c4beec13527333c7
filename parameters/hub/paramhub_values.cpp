/* Values through the hub: the automation steps shared by the host and by
 * local value changes, and what follows a change of a parameter's linear
 * value (the hub's clients told, the value-changed queue element set).
 *
 * The setters may run on any thread. They change the parameter's own
 * values and ramps on the calling thread and enter the parameter into the
 * current pending list, or a value into an open restore cache, under
 * pendinglock; the queue elements bring the notices for windows and the
 * device to the main thread. */
#include "parameters/core/paramcontext.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/paramsyms.h"
#include "parameters/core/paramvalue.h"
#include "parameters/hub/hubfollowers.h"
#include "parameters/hub/paramhub.h"
#include "parameters/hub/restorecache.h"
#include "kernel/vek.h"

namespace {

/* What automation clients are told: time, index, value, ramp time, extra. */
struct automation_record {
    double time;
    t_atom_long index;
    double value;
    double ramptime;
    double extra;
};

void enter_pending(t_param_hub *x, t_param_object *p)
{
    systhread_mutex_lock(x->pendinglock);
    t_param_hub_pending *pd = x->curpending;
    t_atom_ulong slot = (t_atom_ulong)p->gather_position;
    if (pd && slot < pd->capacity && !pd->entries[slot].param) {
        pd->entries[slot].param = p;
        pd->entries[slot].notify = (char)param_get_notify_state(p);
        pd->count++;
    }
    systhread_mutex_unlock(x->pendinglock);
}

} // namespace

VEK_BEGIN_C

void param_hub_automation_set(t_param_hub *x, t_param_object *p, double value, double time, double ramptime,
                              double extra, long fromhost)
{
    if (!x || !param_object_is(p))
        return;
    double v = param_object_clip_and_step(p, value);
    /* the cache is made and taken, and restores write the ramp, on the main thread under the same lock */
    systhread_mutex_lock(x->pendinglock);
    bool cached = x->restorecache != nullptr;
    /* while "endrestore" applies the cache, another thread's value waits in
     * its ramp for the main thread's tick of the pending list, as a ramped
     * one waits for the next "tick" */
    bool handed = !cached && __atomic_load_n(&x->inrestore, __ATOMIC_ACQUIRE) && !systhread_ismainthread();
    if (cached) {
        atom a;
        atom_setfloat(&a, v);
        x->restorecache->store(p->parameter_longname, 1, &a);
    } else {
        param_ramp_guard guard(p);
        param_utils_set_rampstate(&p->automation_ramp, p->parameter_automation_value, v, time, ramptime);
    }
    systhread_mutex_unlock(x->pendinglock);
    if (cached)
        return;
    double now = 0;
    object_getftime(p, &now);
    if (ramptime == 0 && time >= now && !handed) {
        eventcontext *ec = param_begin_setting_state(p, fromhost ? 1 : 0, param_get_notify_state(p));
        param_object_tick(p, 0, time);
        eventcontext_end(ec);
    }
    automation_record rec = {time, p->parameter_index, v, ramptime, extra};
    object_method(p, s_ps->param_automate, &rec);
    enter_pending(x, p);
    if (handed)
        qelem_set(x->pending_qelem);
}

void param_object_set_automation_value(t_param_object *p, double value)
{
    t_param_hub *x = param_object_get_hub(p);
    if (!x || (param_hub_restoreopen(x) && !__atomic_load_n(&p->restored, __ATOMIC_ACQUIRE) &&
               p->parameter_invisible != 2))
        return;
    double v = param_object_clip_and_step(p, value);
    double now = 0;
    object_getftime(p, &now);
    if (p->parameter_index < 0) {
        {
            param_ramp_guard guard(p);
            p->parameter_automation_value = v;
            p->automation_ramp.increment = 0;
            p->automation_ramp.remaining = 0;
        }
        param_object_tick(p, 1, now);
    } else {
        param_hub_automation_set(x, p, v, now, 0, 0, 0);
        param_object_tick(p, 0, now);
    }
    if (param_hub_writes_automation(x, p))
        param_hub_write_param_automation(x, p->parameter_index, param_object_automation_value(p));
}

void param_hub_update_values_for_param(t_param_hub *x, t_param_object *p)
{
    if (!x || !param_object_is(p))
        return;
    /* the hub's own changes (restores) raise the counter and are not echoed to the host */
    if (__atomic_load_n(&p->tick_depth, __ATOMIC_ACQUIRE) == 0 && param_hub_writes_automation(x, p))
        param_hub_write_param_automation(x, p->parameter_index, param_object_automation_value(p));
    if (param_object_is_blobstored(p) && !param_hub_restoreopen(x) && p->notify_changes && x->plugdevice &&
        !__atomic_load_n(&x->settingblob, __ATOMIC_ACQUIRE))
        qelem_set(x->blobchanged_qelem);
    object_notify(x, s_ps->parameter_valuemodified, p->parameter_longname);
    const param_hub_map_calls *map = param_hub_get_map_calls();
    if (x->owner && map)
        map->valueof_set(x->owner, p->parameter_longname);
    if (p->parameter_invisible != 2)
        x->valuechanged_visible = 1;
    qelem_set(x->valuechanged_qelem);
}

VEK_END_C
