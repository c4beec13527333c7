/* The value services of parameter-enabled objects (see paramvalue.h): the
 * value requests, the value-changed path, the linear-value setter, the host
 * tick, the gesture, the information queries and the host device's
 * context menu.
 *
 * A value request opens a setting context on its parameter, so everything
 * that follows from it (the tick, the linear-value setter, the owner's
 * setter and the owner's answer) knows who set the value and whether
 * listeners are told. The linear-value setter opens 0x903 around the write
 * to the owner; a request made from inside it answers -1, which ends the
 * loop from the owner's setter back into its parameter. */
#include "parameters/core/paramvalue.h"
#include "parameters/core/paramcontext.h"
#include "parameters/core/paramobject_private.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/hubcalls.h"
#include "parameters/global/paramglobal.h"
#include "kernel/appinterfaces.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <cmath>
#include <sched.h>
#include <string>

using namespace vekparam;

namespace {

// Relies on the order of the type constants: types up to PARAM_TYPE_ENUM have a linear scale, and
// types above it pass their atoms straight to and from the owner.
bool numeric_type(const t_param_object *x) { return x->parameter_type <= PARAM_TYPE_ENUM; }

// Maps the linear range to 0..1: with limits -10 and 30 a linear 0 gives 10 / 40 = 0.25. Equal
// limits give 0 instead of a division by zero. The result is not clipped, so a value outside the
// limits lands outside 0..1.
double normalised_of(t_param_object *x, double linear)
{
    double lo = x->parameter_lmin, hi = x->parameter_lmax;
    return hi != lo ? (linear - lo) / (hi - lo) : 0;
}

double clipped(t_param_object *x, double v)
{
    double lo = x->parameter_lmin, hi = x->parameter_lmax;
    return v < lo ? lo : v > hi ? hi : v;
}

// Reads the first atom of the owner's "valueof" as a float. An error or an empty answer gives 0,
// which the caller cannot tell from a real 0.
double owner_value(object *o)
{
    atom room;
    long ac = 1;
    atom *av = &room;
    double v = 0;
    if (object_attr_getvalueof(o, s_ps->valueof, &ac, &av) == VEK_ERR_NONE && ac > 0)
        v = atom_getfloat(av);
    // The getter starts with the one atom on the stack and may point av at a block instead; only
    // such a block may be freed.
    if (av != &room)
        sysmem_freeptr(av);
    return v;
}

void set_owner_value(t_param_object *x, double v)
{
    atom a;
    atom_setfloat(&a, v);
    param_object_set_owner_valueof(x, 1, &a);
}

/* The linear value as the owner's "valueof" reports it. */
double valueof_linear(t_param_object *x)
{
    object *valueof = param_object_get_valueof(x);
    // An owner whose "valueof" carries no parameter_tarnval attribute has no linear value of its
    // own to report, so the parameter's stored one stands in.
    if (!valueof || !object_attr_get(valueof, s_ps->parameter_tarnval))
        return x->tarnval;
    return object_attr_getfloat(valueof, s_ps->parameter_tarnval);
}

/* The values read from an owner's "valueof": one atom in place, more in a
 * block of their own. */
struct owner_atoms {
    // The getter is offered this one atom first; av leaves it only when the answer came in a
    // block, and that difference is what the destructor tests.
    atom room;
    long ac = 1;
    atom *av = &room;
    t_vek_err err;
    explicit owner_atoms(void *o) { err = object_attr_getvalueof(o, s_ps->valueof, &ac, &av); }
    ~owner_atoms()
    {
        if (av != &room)
            sysmem_freeptr(av);
    }
    // A copy would hold an av that points into the first object's room, or at a block that both
    // destructors would then free.
    owner_atoms(const owner_atoms &) = delete;
    owner_atoms &operator=(const owner_atoms &) = delete;
};

// Picks the context for a silent write: the origin already in force is kept when it lies between
// the automation and convert constants, otherwise it is plain. The test depends on the numeric
// order of those constants.
long silent_variant(t_param_object *x)
{
    long who = param_context_who(param_innermost_context(x));
    return who >= PARAM_CONTEXT_AUTOMATION && who <= PARAM_CONTEXT_CONVERT ? who : (long)PARAM_CONTEXT_PLAIN;
}

void tell_listeners(t_param_object *x, void *attr) { object_notify(x, _sym->s_attr_modified, attr); }

} // namespace

VEK_BEGIN_C

long param_object_parameter_needs_update(t_param_object *x, double linear)
{
    // Decides whether a linear value is worth writing to the owner. Floats and enums are written
    // even when unchanged, integers depend on the context, and types without a linear scale answer
    // 0.
    switch (x->parameter_type) {
    case PARAM_TYPE_FLOAT:
    case PARAM_TYPE_ENUM: return 1;
    case PARAM_TYPE_INT: {
        long who = param_context_who(param_innermost_context(x));
        // In these contexts an integer is written even if it stays the same. In others, such as
        // automation, a ramp moving from 5.2 to 5.4 still rounds to 5 when stepping leaves it
        // there, and the owner is not written again.
        if (who == PARAM_CONTEXT_PLAIN || who == PARAM_CONTEXT_VALUEOF || who == PARAM_CONTEXT_SETTER ||
            who == PARAM_CONTEXT_CONVERT)
            return 1;
        return round_half(param_object_clip_and_step(x, linear)) != round_half(x->tarnval);
    }
    default: return 0;
    }
}

// Clipping and stepping come first and rounding last, so what an integer or enum parameter stores
// is a whole number: a stepped 5.6 is stored as 6.
double param_object_parameter_stored_linear(t_param_object *x, double linear)
{
    double v = param_object_clip_and_step(x, linear);
    return x->parameter_type != PARAM_TYPE_FLOAT ? (double)round_half(v) : v;
}

// The last stage of an update: the linear value is brought into its stored form, kept in the
// parameter and then written to the owner in real units. A refused or needless write also answers
// VEK_ERR_NONE, so the result does not tell whether anything changed.
t_vek_err param_object_parameter_tarnval_setter(t_param_object *x, double linear)
{
    if (!x || !numeric_type(x) || !x->owner)
        return VEK_ERR_NONE;
    eventcontext *ec = param_innermost_context(x);
    long who = param_context_who(ec);
    // Inside the owner's setter or a conversion nothing may be written. The test stands before the
    // lock is taken, so these returns have nothing to release.
    if (who == PARAM_CONTEXT_SETTER || who == PARAM_CONTEXT_CONVERT || !param_object_parameter_needs_update(x, linear))
        return VEK_ERR_NONE;
    // The notify bit is carried over from the surrounding context, because the scope opened below
    // becomes the innermost one and would otherwise hide it. With no context open, listeners are
    // told.
    long notify = !ec || (ec->variant & PARAM_CONTEXT_NOTIFY) ? PARAM_CONTEXT_NOTIFY : 0;
    param_value_lock(x);
    double v = param_object_parameter_stored_linear(x, linear);
    // Stored before the owner is written, so that an owner which looks at the parameter from
    // inside its setter finds the new value.
    x->tarnval = v;
    {
        param_setting_scope scope(x, PARAM_CONTEXT_SETTER | notify);
        set_owner_value(x, param_object_linear2real(x, v));
    }
    param_value_unlock(x);
    return VEK_ERR_NONE;
}

// Sets the linear value and reports the change to the hub. The hub is told even when the setter
// found nothing to write, since the setter's result is not looked at.
void param_object_parameter_settarnval(t_param_object *x, double linear)
{
    if (!x || !x->owner || !x->initialized)
        return;
    param_object_parameter_tarnval_setter(x, linear);
    // The depth is above 0 while a finishing tick hands its result to the owner. A linear value
    // that comes back during that time is the tick's own echo and must not reach the hub as a new
    // change.
    if (__atomic_load_n(&x->tick_depth, __ATOMIC_ACQUIRE) == 0)
        if (t_param_hub *hub = param_object_get_hub(x))
            param_object_hub_calls()->value_changed(hub, x);
}

// Serves all value requests. A numeric set is turned into a real value, then into a linear one
// that goes to the hub as the automation value; afterwards both slots are filled from the owner.
// The caller thus gets back what was really stored, which can differ from what was asked after
// clipping or stepping.
t_vek_err object_parameter_value_set(void *o, long request, double *normalised, double *real, long notify)
{
    t_param_object *x = object_parameter_get(o);
    if (!x || !param_object_get_valueof(x))
        return VEK_ERR_NONE;
    double nslot = 0, rslot = 0;
    // Either pointer may be null; a local slot takes its place. A missing input therefore counts
    // as 0.
    if (!normalised)
        normalised = &nslot;
    if (!real)
        real = &rslot;
    eventcontext *ec = param_innermost_context(x);
    long who = param_context_who(ec), variant;
    if (who == PARAM_CONTEXT_SETTER)
        return VEK_ERR_GENERIC;
    // A request inside one of these contexts is part of a change already under way, so it keeps
    // the origin and sends no gesture. Anything else starts a new change: it begins a gesture and
    // counts as plain.
    if (ec && (who == PARAM_CONTEXT_PLAIN || who == PARAM_CONTEXT_AUTOMATION || who == PARAM_CONTEXT_VALUEOF ||
               who == PARAM_CONTEXT_CONVERT)) {
        variant = who;
    } else {
        param_object_tarn_gesture_begin(x);
        variant = PARAM_CONTEXT_PLAIN;
    }
    // A conversion only translates between normalised and real and leaves the owner untouched. For
    // numeric types a set request then answers VEK_ERR_GENERIC although the slot has been filled,
    // so a converting caller must read the slot and not the result.
    bool converting = variant == PARAM_CONTEXT_CONVERT;
    // Whether listeners are told follows from the request, not from the notify bit of the
    // surrounding context. The silent real request is left out here, which is what makes it
    // silent.
    if (request == PARAM_REQUEST_SET_NORMALISED || request == PARAM_REQUEST_SET_REAL || request == PARAM_REQUEST_GET)
        variant |= PARAM_CONTEXT_NOTIFY;
    param_setting_scope scope(x, variant);
    x->notify_changes = notify ? 1 : 0;
    bool byreal = request == PARAM_REQUEST_SET_REAL || request == PARAM_REQUEST_SET_REAL_SILENT;
    // Without a linear scale there is nothing to normalise: the slot is set to 0, a real value
    // goes straight to the owner, and a normalised set is refused.
    if (!numeric_type(x)) {
        *normalised = 0;
        if (byreal) {
            if (!converting)
                set_owner_value(x, *real);
        } else if (request == PARAM_REQUEST_GET) {
            *real = owner_value(x->owner);
        } else {
            return VEK_ERR_GENERIC;
        }
        return VEK_ERR_NONE;
    }
    double r;
    if (byreal) {
        r = *real;
        if (converting) {
            *normalised = param_object_real2distance(x, r);
            return VEK_ERR_GENERIC;
        }
    } else if (request == PARAM_REQUEST_GET) {
        *real = owner_value(x->owner);
        *normalised = param_object_real2distance(x, *real);
        return VEK_ERR_NONE;
    } else {
        r = param_object_distance2real(x, *normalised);
        if (converting) {
            *real = r;
            return VEK_ERR_GENERIC;
        }
    }
    // The hub works in linear units, so a real value is converted once more before it is passed
    // on.
    if (const param_hub_calls *calls = param_object_hub_calls())
        calls->set_automation_value(x, param_object_real2linear(x, r));
    *real = owner_value(x->owner);
    *normalised = normalised_of(x, valueof_linear(x));
    if (x->parameter_invisible != 0 && x->notify_changes)
        object_attr_touch(x, s_ps->parameter_tarnval);
    return VEK_ERR_NONE;
}

// Source 1 reads the automation value before modulation, any other source the owner's linear
// value. Scale 0 asks for normalised, 2 for real, others leave it linear. For an integer with
// limits 0 and 10, an automation value of 3.6 is rounded to 4 and answers 0.4 at scale 0.
t_vek_err object_parameter_value_get(void *o, long source, long scale, double *result)
{
    if (!result)
        return VEK_ERR_NONE;
    *result = 0;
    t_param_object *x = object_parameter_get(o);
    if (!x)
        return VEK_ERR_NONE;
    double v;
    if (source == 1) {
        double automated = param_object_automation_value(x);
        v = x->parameter_type == PARAM_TYPE_INT ? (double)round_half(automated) : automated;
    } else {
        v = valueof_linear(x);
    }
    if (scale == 2)
        v = param_object_linear2real(x, v);
    else if (scale == 0)
        v = normalised_of(x, v);
    *result = v;
    return VEK_ERR_NONE;
}

t_vek_err object_parameter_value_getvalueof(void *o, long *ac, atom **av)
{
    return object_attr_getvalueof(o, s_ps->valueof, ac, av);
}

t_vek_err object_parameter_value_setvalueof(void *o, long ac, atom *av, long notify)
{
    t_param_object *x = object_parameter_get(o);
    if (!x)
        return VEK_ERR_NONE;
    x->notify_changes = notify ? 1 : 0;
    // A numeric parameter uses the first atom only and takes the full request path. Other types,
    // and a call without atoms, go to the owner's attribute with everything that was given.
    if (numeric_type(x) && ac > 0 && av) {
        double normalised = 0, real = atom_getfloat(av);
        return object_parameter_value_set(o, PARAM_REQUEST_SET_REAL, &normalised, &real, notify);
    }
    return object_attr_setvalueof(o, s_ps->valueof, ac, av);
}

t_vek_err object_parameter_value_setvalueof_nonotify(void *o, long ac, atom *av, long notify)
{
    t_param_object *x = object_parameter_get(o);
    if (!x)
        return VEK_ERR_NONE;
    // Opened before the request so that the request finds a context to continue. With a plain one
    // it then begins no gesture of its own. The notify argument is separate from this context and
    // still ends up in notify_changes.
    param_setting_scope scope(x, silent_variant(x));
    x->notify_changes = notify ? 1 : 0;
    if (numeric_type(x) && ac > 0 && av) {
        double normalised = 0, real = atom_getfloat(av);
        return object_parameter_value_set(o, PARAM_REQUEST_SET_REAL_SILENT, &normalised, &real, notify);
    }
    return object_attr_setvalueof(o, s_ps->valueof, ac, av);
}

// Called when the owner has changed its own value: the value is read back from the owner and sent
// through the parameter as a request. The result of that request is dropped, so a refusal inside
// the owner's setter is not reported.
static t_vek_err value_changed(void *o, long notify, bool silent)
{
    t_param_object *x = object_parameter_get(o);
    if (!x)
        return VEK_ERR_NONE;
    // In this case the value is neither read nor written back; only the listeners of "valueof" are
    // told.
    if (x->parameter_type == PARAM_TYPE_FILE && object_parameter_is_in_Tarn(o)) {
        x->notify_changes = notify ? 1 : 0;
        tell_listeners(x, param_object_get_valueof(x));
        return VEK_ERR_NONE;
    }
    // Read before any gesture is sent, so an owner that fails or answers no atoms ends the call
    // without starting one.
    owner_atoms value(o);
    if (value.err != VEK_ERR_NONE || value.ac < 1)
        return VEK_ERR_NONE;
    /* a request with no context open sends the gesture itself: one gesture a change */
    bool requestsends = !silent && numeric_type(x) && !param_innermost_context(x);
    // Covers the silent calls, the types without a linear scale and changes inside an open
    // context, where the request below would not begin a gesture for a plain change.
    if (x->initialized && !requestsends)
        param_object_tarn_gesture_begin(x);
    if (silent) {
        object_parameter_value_setvalueof_nonotify(o, value.ac, value.av, notify);
        return VEK_ERR_NONE;
    }
    x->notify_changes = notify ? 1 : 0;
    if (numeric_type(x)) {
        double normalised = 0, real = atom_getfloat(value.av);
        object_parameter_value_set(o, PARAM_REQUEST_SET_REAL, &normalised, &real, notify);
    } else {
        object_attr_setvalueof(o, s_ps->valueof, value.ac, value.av);
    }
    return VEK_ERR_NONE;
}

t_vek_err object_parameter_value_changed(void *o, long notify) { return value_changed(o, notify, false); }
t_vek_err object_parameter_value_changed_nonotify(void *o, long notify) { return value_changed(o, notify, true); }

// Answers one property by its code. Code 35 concerns the patcher's hub and needs no parameter, 40
// to 42 are computed from the stored linear value, and the rest are looked up as attributes of the
// parameter by name.
t_vek_err object_parameter_getinfo(void *o, long code, long *ac, atom **av)
{
    if (code == 35) {
        void *patcher = nullptr;
        // The object may be a patcher itself or sit in one; an object without a patcher has no hub
        // to ask.
        if (jpatcher_is_patcher(o))
            patcher = o;
        else if (!o || object_obex_lookup(o, _sym->s_P, &patcher) != VEK_ERR_NONE || !patcher)
            return VEK_ERR_GENERIC;
        _jpatcher *holder = jpatcher_get_hubholder((_jpatcher *)patcher);
        const param_hub_calls *calls = param_object_hub_calls();
        t_param_hub *hub = holder && calls ? calls->of_patcher(holder, 0) : nullptr;
        if (!hub)
            return VEK_ERR_GENERIC;
        return atom_answer_long(ac, av, calls->devicestate(hub)) == VEK_ERR_NONE ? VEK_ERR_NONE : VEK_ERR_OUT_OF_MEMORY;
    }
    t_param_object *x = object_parameter_get(o);
    if (!x || !ac || !av)
        return VEK_ERR_GENERIC;
    double v;
    switch (code) {
    case 42: v = x->tarnval; break;
    // Clipped first so that the answer stays within 0..1: with limits 0 and 10 a stored 12 becomes
    // 10 and answers 1. The real and linear codes around it report the stored value unclipped.
    case 41: v = normalised_of(x, clipped(x, x->tarnval)); break;
    case 40: v = param_object_linear2real(x, x->tarnval); break;
    default: {
        if (!object_parameter_enabled(o))
            return VEK_ERR_GENERIC;
        symbol *name = object_parameter_type2symbol(code);
        // An unknown code shows up as a symbol with an empty name and is refused here, as is a
        // name the parameter has no attribute for.
        if (!name->name[0] || !object_attr_get(x, name))
            return VEK_ERR_GENERIC;
        return object_attr_getvalueof(x, name, ac, av);
    }
    }
    return atom_answer_float(ac, av, v) == VEK_ERR_NONE ? VEK_ERR_NONE : VEK_ERR_OUT_OF_MEMORY;
}

long object_parameter_is_initialized(void *o)
{
    t_param_object *x = object_parameter_enabled(o) ? object_parameter_get(o) : nullptr;
    return x && x->initialized ? 1 : 0;
}

// An object without an enabled parameter answers 0 as well, so 0 alone does not prove that a
// parameter exists.
t_atom_long object_parameter_get_order(void *o)
{
    t_param_object *x = object_parameter_enabled(o) ? object_parameter_get(o) : nullptr;
    return x ? x->parameter_order : 0;
}

long object_parameter_is_automated(void *o)
{
    t_param_object *x = object_parameter_enabled(o) ? object_parameter_get(o) : nullptr;
    return param_object_is_automated(x);
}

t_vek_err object_parameter_wants_focus(void *o)
{
    t_param_object *x = object_parameter_enabled(o) ? object_parameter_get(o) : nullptr;
    t_param_hub *hub = x ? param_object_get_hub(x) : nullptr;
    if (!hub)
        return VEK_ERR_GENERIC;
    object_method(hub, VEK_SYM("wantsfocus"), x);
    return VEK_ERR_NONE;
}

// Translates a notification into a code and its atoms and answers 1 when info was filled. The
// atoms are not released here after that, so they pass to whoever holds info. Any other message or
// sender answers 0 and leaves type at -1 with no atoms.
long object_parameter_notify(void *, symbol *, symbol *msg, void *sender, void *data, t_param_notify_info *info)
{
    if (!info)
        return 0;
    info->type = -1;
    info->count = 0;
    info->atoms = nullptr;
    if (!param_object_is(sender))
        return 0;
    auto *x = (t_param_object *)sender;
    if (msg == _sym->s_attr_modified) {
        symbol *name = attr_getname(data);
        long code = name ? object_parameter_symbol2type(name) : -1;
        if (code < 0)
            return 0;
        long ac = 0;
        atom *av = nullptr;
        // A failed read frees what the getter may have left and still reports the change, with a
        // count of 0; receivers must check the count before they use the atoms.
        if (object_attr_getvalueof(x, name, &ac, &av) != VEK_ERR_NONE) {
            sysmem_freeptr(av);
            ac = 0;
            av = nullptr;
        }
        info->type = (t_int32)code;
        info->count = ac;
        info->atoms = av;
        if (x->owner) {
            // The owner can mirror a parameter attribute under the same name with a leading
            // underscore, so "name" is paired with "_name". Touching the twin passes the change on
            // to the owner's own listeners.
            symbol *twin = gensym((std::string("_") + name->name).c_str());
            if (object_attr_get(x->owner, twin))
                object_attr_touch(x->owner, twin);
        }
        return 1;
    }
    if (msg == s_ps->devicestatechanged) {
        atom *a = (atom *)sysmem_newptr(sizeof(atom));
        if (!a)
            return 0;
        // The state travels in the data pointer itself, not in memory that it points to. It is
        // reported under code 35, the one object_parameter_getinfo answers with the hub's state.
        atom_setlong(a, (t_atom_long)(t_ptr_int)data);
        info->type = 35;
        info->count = 1;
        info->atoms = a;
        return 1;
    }
    return 0;
}

long object_parameter_is_in_endrestorepreset(void *o)
{
    // The whole chain is searched, so a preset context still counts when newer contexts lie on top
    // of it. The notify bit is masked out because it does not change where the value comes from.
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older)
        if (ec->kind == EVENTCONTEXT_PARAMETER && ec->obj == o &&
            (ec->variant & ~PARAM_CONTEXT_NOTIFY) == PARAM_CONTEXT_PRESET)
            return 1;
    return 0;
}

// Tries three names in turn: the object's annotation_name, the parameter's long name, then the
// description of its box. An empty name counts as missing in the first two. Only an annotation
// name can set visible to 0.
symbol *object_parameter_get_effective_annotation_name(void *o, long *visible)
{
    if (visible)
        *visible = 1;
    if (!o)
        return nullptr;
    symbol *title = nullptr;
    symbol *attr = VEK_SYM("annotation_name");
    if (object_attr_get(o, attr))
        title = object_attr_getsym(o, attr);
    if (title && title->name[0]) {
        if (visible)
            *visible = object_attr_getinvisible(o, attr) ? 0 : 1;
    } else if (t_param_object *x = object_parameter_enabled(o) ? object_parameter_get(o) : nullptr) {
        title = x->parameter_longname;
    }
    if (title && title->name[0])
        return title;
    void *box = nullptr;
    if (object_obex_lookup(o, _sym->s_B, &box) != VEK_ERR_NONE || !object_valid(box))
        return nullptr;
    return object_attr_get(box, VEK_SYM("description")) ? object_attr_getsym(box, VEK_SYM("description")) : nullptr;
}

void object_parameter_getcontextmenuitems(void *o, long *count, symbol **items, char **shortcuts, char *checks)
{
    if (!count)
        return;
    *count = 0;
    t_param_object *x = object_parameter_enabled(o) ? object_parameter_get(o) : nullptr;
    object *device = x ? param_object_get_plugdevice(x) : nullptr;
    // The count was zeroed above, so a caller sees an empty list when the parameter has no device
    // or is not automated.
    if (!device || !param_object_is_automated(x))
        return;
    object_method(device, VEK_SYM("contextmenu_items"), (void *)(t_ptr_int)x->parameter_index, count, items,
                  shortcuts, checks);
}

void object_parameter_contextaction(void *o, long item)
{
    t_param_object *x = object_parameter_get(o);
    if (object *device = x ? param_object_get_plugdevice(x) : nullptr)
        object_method(device, VEK_SYM("contextmenu_action"), (void *)(t_ptr_int)x->parameter_index,
                      (void *)(t_ptr_int)item);
}

void object_parameter_tarninfo_clear(void)
{
    void *target = s_ps->vft_kernel->thing;
    if (!object_valid(target))
        return;
    // Finds the device that belongs to whatever is under the mouse, through the hub holder for a
    // patcher and through the object otherwise. With nothing found the message is still sent, with
    // a null device.
    object *under = vekpatcher_jmouse_getobject();
    object *device = nullptr;
    if (jpatcher_is_patcher(under)) {
        _jpatcher *holder = jpatcher_get_hubholder((_jpatcher *)under);
        void *d = nullptr;
        if (holder && object_obex_lookup(holder, VEK_SYM("##plugdevice##"), &d) == VEK_ERR_NONE)
            device = (object *)d;
    } else if (under) {
        object_parameter_getplugdevice(under, &device);
    }
    object_method(target, VEK_SYM("clearhelptext"), device);
}

/* ---- ticks ---- */

void param_ramp_lock(t_param_object *x)
{
    // Spins with a pause for the first 64 tries and then gives up its time slice between tries.
    // The lock does not know its holder: a thread that takes it twice waits forever, so nothing
    // that takes a param_ramp_guard may be called while one is held.
    for (unsigned spins = 0; __atomic_test_and_set(&x->ramp_lock, __ATOMIC_ACQUIRE); spins++) {
        if (spins < 64)
            __builtin_ia32_pause();
        else
            sched_yield();
    }
}

void param_ramp_unlock(t_param_object *x) { __atomic_clear(&x->ramp_lock, __ATOMIC_RELEASE); }

double param_object_automation_value(t_param_object *x)
{
    param_ramp_guard guard(x);
    return x->parameter_automation_value;
}

// Advances the running ramps to now and then finishes the update at once, after the rest of the
// update limit, or on the main thread. Ramps move on each tick that gets this far, even if the
// owner hears of it later.
t_vek_err param_object_tick(t_param_object *x, long force, double now)
{
    if (!x || !x->initialized || __atomic_load_n(&x->tick_depth, __ATOMIC_ACQUIRE) != 0)
        return VEK_ERR_NONE;
    // A completion still waiting is withdrawn, since this tick brings newer values and decides
    // anew when to finish.
    auto *carrier = (t_param_carrier *)__atomic_load_n(&x->speedlim_clock, __ATOMIC_ACQUIRE);
    if (carrier && carrier->timer)
        clock_unset((_clock *)carrier->timer);
    double elapsed;
    bool advanced = false, pending;
    {
        param_ramp_guard guard(x);
        elapsed = now - x->last_tick_time;
        // The time has gone back, so the old mark is useless. The cast drops the fraction: -0.4
        // counts as 0 and keeps the mark, -1.0 resets it.
        if ((long)elapsed < 0)
            x->last_tick_time = 0;
        struct {
            double *value;
            param_rampstate *ramp;
        } ramps[] = {{&x->parameter_automation_value, &x->automation_ramp},
                     {&x->parameter_parammodulation_value, &x->parammodulation_ramp},
                     {&x->parameter_clipmodulation_value, &x->clipmodulation_ramp}};
        for (auto &r : ramps)
            if (r.ramp->increment != 0) {
                // A ramp from 0 to 10 over 100 ms has an increment of 0.1, so a tick 25 ms later
                // adds 2.5 and leaves 75 ms. With a duration of 0 the increment is 10 and the
                // first tick adds it whole and ends the ramp.
                param_utils_update_value_from_rampstate(r.value, r.ramp, now);
                x->ramp_pending = 1;
                advanced = true;
            }
        // The flag stays set until hand_over clears it. A ramp that has ended while its completion
        // was put off is therefore still delivered by a later tick, although nothing advances any
        // more. The guard ends here because the finishing step takes it again.
        pending = x->ramp_pending;
    }
    if (!advanced && !force && !pending)
        return VEK_ERR_NONE;
    eventcontext *ec = param_innermost_context(x);
    // A quiet context must finish now: a completion that is put off opens a context of its own
    // from the payload, whose notify byte is 1, and listeners would be told after all.
    if (ec && !(ec->variant & PARAM_CONTEXT_NOTIFY)) {
        x->tick_finish(x, now);
        return VEK_ERR_NONE;
    }
    unsigned char payload[2] = {1, (unsigned char)(param_context_who(ec) == PARAM_CONTEXT_AUTOMATION ? 1 : 0)};
    // With a limit of 20 ms and the last finish 5 ms ago, the clock fires in 15 ms. A second tick
    // at the same time, with elapsed 0, skips both the limit and the deferral. If no clock can be
    // had, the branches below decide.
    if (elapsed != 0 && elapsed < x->parameter_speedlim && (carrier = param_speedlim_carrier(x)) && carrier->timer) {
        carrier->data[0] = payload[0];
        carrier->data[1] = payload[1];
        clock_fdelay((_clock *)carrier->timer, x->parameter_speedlim - elapsed);
    } else if (elapsed != 0 && x->parameter_defer && !systhread_ismainthread()) {
        param_object_defer_set(x, payload);
    } else {
        x->tick_finish(x, now);
    }
    return VEK_ERR_NONE;
}

// Hands the completion to the main thread through one reusable queue element, made on first use.
// If it cannot be made the call returns without finishing the update.
void param_object_defer_set(t_param_object *x, const unsigned char *payload)
{
    if (!x->defer_qelem)
        x->defer_qelem = (object *)param_dataqelem_new(x, param_object_defer_qfn);
    auto *carrier = (t_param_carrier *)x->defer_qelem;
    if (!carrier)
        return;
    // Written before the element is queued, because its callback reads these bytes as soon as it
    // runs.
    carrier->data[0] = payload[0];
    carrier->data[1] = payload[1];
    qelem_set((qelem *)carrier->timer);
}

void param_object_tarn_gesture_begin(t_param_object *x)
{
    object *device = param_object_get_plugdevice(x);
    // Gestures are sent only to a Tarn device, and not while that device is restoring a preset,
    // when the changes do not come from a user's hand.
    if (!device || !param_plugdevice_is_Tarn(device) || object_parameter_is_in_endrestorepreset(device))
        return;
    if (!systhread_ismainthread()) {
        /* made at the first gesture from another thread; of two threads that
         * make one at once, the one that loses frees its own */
        qelem *q = __atomic_load_n(&x->gesture_qelem, __ATOMIC_ACQUIRE);
        if (!q) {
            qelem *fresh = qelem_new(x, (method)param_object_tarn_gesture_begin_qfn);
            // When another thread was first, the exchange puts that thread's element into q, and
            // it is the one queued below. If none could be allocated, q stays null and the gesture
            // is dropped.
            if (fresh && !__atomic_compare_exchange_n(&x->gesture_qelem, &q, fresh, false, __ATOMIC_ACQ_REL,
                                                      __ATOMIC_ACQUIRE))
                qelem_free(fresh);
            else
                q = fresh;
        }
        if (q)
            qelem_set(q);
        return;
    }
    object_method(device, VEK_SYM("begingesture"));
}

VEK_END_C
