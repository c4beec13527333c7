/* The restore bracket of the hub as a patcher in Vek uses it: at load the
 * hub caches each parameter's initial value, applies the cache in one pass
 * ("quicksetup"), then gathers and hands out indices.
 *
 * "beginrestore" opens the cache (values arriving meanwhile land in it),
 * "endrestore" applies it parameter by parameter in list order; a
 * "beginrestore" during a restore runs the whole restore once more at the
 * end. Main thread; the cache is put in place and taken away under the
 * hub's pendinglock, which host setters on other threads take to store
 * into it. */
#include "parameters/core/paramcontext.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/paramsyms.h"
#include "parameters/hub/paramhub.h"
#include "kernel/vek.h"

#include <vector>

namespace {

std::vector<t_param_object *> listed(t_param_hub *x)
{
    std::vector<t_param_object *> v;
    if (!x->curdata || !x->curdata->params)
        return v;
    v.resize((size_t)linklist_getsize(x->curdata->params));
    v.resize((size_t)linklist_makearray(x->curdata->params, (void **)v.data(), (long)v.size()));
    return v;
}

bool automatable(const t_param_object *p)
{
    return p->parameter_type <= PARAM_TYPE_ENUM && p->parameter_index >= 0 && p->parameter_invisible == 0;
}

/* A value the host sets: the automation value without its ramp, the linear value through the setter. */
void apply_host_value(t_param_object *p, double v)
{
    p->parameter_automation_value = v;
    p->automation_ramp.increment = 0;
    param_setting_scope scope(p, PARAM_CONTEXT_PLAIN | PARAM_CONTEXT_NOTIFY);
    param_object_parameter_settarnval(p, v);
}

} // namespace

VEK_BEGIN_C

void param_hub_beginrestore(t_param_hub *x)
{
    if (!systhread_ismainthread())
        cpost("param_hub_beginrestore should only be called from the main thread\n");
    if (x->restorecache || x->inrestore) {
        if (x->rerestore != 2)
            x->rerestore = 1;
        else
            cpost(x->restorecache ? "param hub restore -- recursive restore: THIS IS BAD\n"
                                  : "param hub restore -- recursive restore (inrestore): THIS IS BAD\n");
        return;
    }
    _hashtab *cache = hashtab_new(0);
    for (t_param_object *p : listed(x)) {
        if (!p->owner)
            continue;
        p->restored = 0;
        long ac = 0;
        atom *av = nullptr;
        if (!p->parameter_initial_enable || !p->initial_value ||
            atomarray_getatoms(p->initial_value, &ac, &av) != VEK_ERR_NONE || ac < 1)
            continue;
        std::vector<atom> copy((size_t)ac);
        param_object_atomlist_fix_objects(p, ac, av, copy.data(), 0);
        _atomarray *entry = atomarray_new(ac, copy.data());
        if (!entry)
            continue;
        atomarray_flags(entry, ATOMARRAY_FLAG_FREECHILDREN);
        hashtab_store(cache, p->parameter_longname, entry);
    }
    /* host setters on other threads store into it from now on */
    systhread_mutex_lock(x->pendinglock);
    x->restorecache = cache;
    systhread_mutex_unlock(x->pendinglock);
}

void param_hub_endrestore(t_param_hub *x)
{
    if (!systhread_ismainthread())
        cpost("param_hub_endrestore should only be called from the main thread\n");
    if (!x->restorecache) {
        if (x->rerestore == 0)
            cpost("param_hub_endrestore called without begin: THIS IS BAD\n");
        return;
    }
    systhread_mutex_lock(x->pendinglock);
    x->inrestore = x->restorecache;
    x->restorecache = nullptr;
    systhread_mutex_unlock(x->pendinglock);
    x->restoredonce = 1;
    for (t_param_object *p : listed(x)) {
        if (!param_object_is(p) || !p->owner)
            continue;
        p->restored = 1;
        void *held = nullptr;
        long ac = 0;
        atom *av = nullptr;
        if (hashtab_lookup(x->inrestore, p->parameter_longname, &held) != VEK_ERR_NONE || !held ||
            atomarray_getatoms((_atomarray *)held, &ac, &av) != VEK_ERR_NONE || ac < 1)
            continue;
        if (automatable(p)) {
            apply_host_value(p, atom_getfloat(av));
        } else if (p->parameter_invisible == 2) {
            param_setting_scope scope(p, PARAM_CONTEXT_PLAIN | PARAM_CONTEXT_NOTIFY);
            object_attr_setvalueof(p, s_ps->parameter_vekval, ac, av);
        } else {
            object_attr_setvalueof(p->owner, s_ps->valueof, ac, av);
        }
    }
    object_free(x->inrestore);
    x->inrestore = nullptr;
    if (x->blobcopy)
        sysmem_freeptr(x->blobcopy);
    x->blobcopy = nullptr;
    if (x->rerestore == 1) {
        x->rerestore = 2;
        param_hub_sort(x);
        param_hub_beginrestore(x);
        param_hub_endrestore(x);
        x->rerestore = 0;
    }
}

void param_hub_quicksetup(t_param_hub *x)
{
    param_hub_sort(x);
    param_hub_beginrestore(x);
    param_hub_endrestore(x);
    param_hub_gather(x, 0);
    param_hub_swap_data(x);
}

VEK_END_C
