/* Update timing and modulation: the carriers of a pending update, the
 * callbacks that complete it, and the final step that combines the
 * automation value with the two modulations and hands the result to the
 * owner.
 *
 * A carrier holds its parameter, the task and two bytes (notify, from
 * automation). Arming the update-limit clock again before it fires
 * replaces the bytes, so only the latest update completes; the deferral
 * queue element always runs on the main thread. The completion raises
 * tick_depth around the hand-over so that the owner's answer is recognised
 * as the parameter's own update. */
#include "parameters/core/paramcontext.h"
#include "parameters/core/paramobject_private.h"
#include "parameters/core/paramvalue.h"

namespace {

vekclass *s_dataclock_class = nullptr, *s_dataqelem_class = nullptr;

void *carrier_run(t_param_carrier *c) { return c && c->task ? c->task(c->owner, c->data) : nullptr; }
void *param_dataclock_cfn(t_param_carrier *c) { return carrier_run(c); }
void *param_dataqelem_qfn(t_param_carrier *c) { return carrier_run(c); }

void param_dataclock_free(t_param_carrier *c)
{
    if (c->timer)
        object_free(c->timer);
    c->timer = nullptr;
}

void param_dataqelem_free(t_param_carrier *c)
{
    if (c->timer)
        qelem_free((qelem *)c->timer);
    c->timer = nullptr;
}

vekclass *carrier_class(const char *name, method freefn)
{
    vekclass *c = class_new(name, nullptr, freefn, sizeof(t_param_carrier), nullptr, ATOM_NOTHING, 0);
    class_register(_sym->s_nobox, c);
    return c;
}

t_param_carrier *carrier_new(vekclass *c, t_param_object *owner, param_carrier_task task)
{
    auto *x = c ? (t_param_carrier *)object_alloc(c) : nullptr;
    if (!x)
        return nullptr;
    x->owner = owner;
    x->task = task;
    return x;
}

/* Step 2 of both callbacks: the update completes inside a context that
 * keeps where it came from. */
void complete(t_param_object *x, const unsigned char *data)
{
    double now = 0;
    object_getftime(x, &now);
    long variant = (data[1] ? PARAM_CONTEXT_AUTOMATION : PARAM_CONTEXT_PLAIN) | (data[0] ? PARAM_CONTEXT_NOTIFY : 0);
    param_setting_scope scope(x, variant);
    x->tick_finish(x, now);
}

double clamp_to(double v, double lo, double hi) { return v <= lo ? lo : v > hi ? hi : v; }

void hand_over(t_param_object *x, double value)
{
    __atomic_add_fetch(&x->tick_depth, 1, __ATOMIC_ACQ_REL);
    if (x->owner && x->initialized)
        param_object_parameter_tarnval_setter(x, value);
    __atomic_sub_fetch(&x->tick_depth, 1, __ATOMIC_ACQ_REL);
    param_ramp_guard guard(x);
    x->ramp_pending = 0;
}

} // namespace

VEK_BEGIN_C

void param_timing_init(void)
{
    if (s_dataclock_class)
        return;
    s_dataclock_class = carrier_class("dataclock", (method)param_dataclock_free);
    s_dataqelem_class = carrier_class("dataqelem", (method)param_dataqelem_free);
}

t_param_carrier *param_dataclock_new(t_param_object *owner, param_carrier_task task, void *scheduler)
{
    t_param_carrier *x = carrier_new(s_dataclock_class, owner, task);
    if (x)
        x->timer = scheduler ? clock_new_withscheduler(x, (method)param_dataclock_cfn, scheduler)
                             : clock_new(x, (method)param_dataclock_cfn);
    return x;
}

t_param_carrier *param_speedlim_carrier(t_param_object *x)
{
    auto *c = (t_param_carrier *)__atomic_load_n(&x->speedlim_clock, __ATOMIC_ACQUIRE);
    if (c || !__atomic_load_n(&x->speedlim_due, __ATOMIC_ACQUIRE))
        return c;
    /* of two threads that make one at once, the one that loses frees its own */
    t_param_carrier *fresh = param_dataclock_new(x, param_object_speedlim_cfn,
                                                 __atomic_load_n(&x->speedlim_scheduler, __ATOMIC_RELAXED));
    object *expected = nullptr;
    if (fresh && !__atomic_compare_exchange_n(&x->speedlim_clock, &expected, (object *)fresh, false,
                                              __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        object_free(fresh);
        return (t_param_carrier *)expected;
    }
    return fresh;
}

t_param_carrier *param_dataqelem_new(t_param_object *owner, param_carrier_task task)
{
    t_param_carrier *x = carrier_new(s_dataqelem_class, owner, task);
    if (x)
        x->timer = qelem_new(x, (method)param_dataqelem_qfn);
    return x;
}

void *param_object_speedlim_cfn(t_param_object *x, unsigned char *data)
{
    if (x->parameter_defer)
        param_object_defer_set(x, data);
    else
        complete(x, data);
    return nullptr;
}

void *param_object_defer_qfn(t_param_object *x, unsigned char *data)
{
    complete(x, data);
    return nullptr;
}

void param_object_tick_finish_apply_modulation(t_param_object *x, double time)
{
    double v, m;
    {
        param_ramp_guard guard(x);
        x->last_tick_time = time;
        v = x->parameter_automation_value + x->parameter_parammodulation_value;
        m = x->parameter_clipmodulation_value;
    }
    double lo = x->parameter_lmin, hi = x->parameter_lmax;
    double r = v;
    switch (x->parameter_modmode) {
    case PARAM_MODMODE_UNIPOLAR: r = v * (0.5 + 0.5 * m) + lo * (0.5 - 0.5 * m); break;
    case PARAM_MODMODE_BIPOLAR: r = clamp_to(v <= (lo + hi) / 2 ? v + m * (v - lo) : v + m * (hi - v), lo, hi); break;
    case PARAM_MODMODE_ADDITIVE: r = clamp_to(v + m * (hi - lo) / 2, lo, hi); break;
    case PARAM_MODMODE_ABSOLUTE: r = clamp_to(v + m, lo, hi); break;
    default: break;
    }
    hand_over(x, r);
}

void param_object_tick_finish_do_not_apply_modulation(t_param_object *x, double time)
{
    bool modulated = x->parameter_index >= 0 && x->parameter_modmode != PARAM_MODMODE_NONE;
    double v;
    {
        param_ramp_guard guard(x);
        x->last_tick_time = time;
        v = modulated ? x->parameter_clipmodulation_value : x->parameter_automation_value;
    }
    hand_over(x, v);
}

void param_object_tarn_gesture_begin_qfn(t_param_object *x)
{
    if (object *device = param_object_get_plugdevice(x))
        object_method(device, VEK_SYM("begingesture"));
}

VEK_END_C
