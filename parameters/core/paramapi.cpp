/* The parameter API (see paramapi.h): the box class "param.api" and the
 * functions of the mapping layer and the patcher view. */
#include "parameters/core/paramapi.h"
#include "parameters/core/paramobject_private.h"
#include "parameters/core/paramvalue.h"
#include "patcher/jbox.h"

#include <atomic>
#include <cmath>

using namespace vekparam;

namespace {

// The object header has to stay the first member, since object_alloc hands back the whole struct
// as an object. The patcher is kept as a bare pointer with no reference held, so hub_of tests it
// again at each use.
struct t_param_api {
    object ob;
    outlet *out;
    symbol *defaultname;
    void *patcher;
};

// Null until parameter_api_init has run; it doubles as the mark that the class is registered, and
// param_api_new allocates from it.
vekclass *s_api_class = nullptr;
std::atomic<bool> s_warned{false};

// Asks the patcher afresh on each call and keeps nothing, so a hub that comes or goes later is
// noticed. Null for a null or no longer valid patcher as well as for one without a hub.
void *hub_of(void *patcher)
{
    return patcher && object_valid(patcher) ? object_method(patcher, s_ps->gethub) : nullptr;
}

// The hub answers with an error code, 0 for success, hence the negation. On false, info must not
// be relied on.
bool describe(void *patcher, symbol *name, t_param_api_info *info)
{
    void *hub = hub_of(patcher);
    return hub && name && !object_method(hub, VEK_SYM("api_getinfo"), name, info);
}

/* The object a box holds, or the object itself. */
void *object_of(void *o)
{
    if (!o || !object_valid(o))
        return nullptr;
    return is_box(o) ? jbox_getobject((_jbox *)o) : o;
}

// Accepts a box or the object itself. The test by order relies on Float, Int and Enum being the
// lowest type numbers, with Enum last; a bogus parameter counts as none.
t_param_object *numeric_parameter(void *o)
{
    t_param_object *x = object_parameter_get(object_of(o));
    return x && x->parameter_type <= PARAM_TYPE_ENUM && x->parameter_bogus == 0 ? x : nullptr;
}

void *param_api_new(symbol *, long ac, atom *av)
{
    auto *x = (t_param_api *)object_alloc(s_api_class);
    if (!x)
        return nullptr;
    if (ac > 0 && av->a_type == ATOM_SYM)
        x->defaultname = av->a_w.w_sym;
    // The creation-time patcher is the one asked for the object's whole life.
    x->patcher = _sym->s_P->thing;
    x->out = outlet_new(x, nullptr);
    // exchange returns the former value, so the first object made posts the warning and later ones
    // stay quiet.
    if (!s_warned.exchange(true))
        object_warn(nullptr, "the param.api object is unsupported and subject to change.");
    return x;
}

// A missing, empty or non-symbol argument falls back to the name given at creation. When the hub
// doesn't know the name, nothing is sent.
void param_api_getinfo_msg(t_param_api *x, symbol *, long ac, atom *av)
{
    symbol *name = ac > 0 && av->a_type == ATOM_SYM ? av->a_w.w_sym : nullptr;
    if (!name || !name->name[0])
        name = x->defaultname;
    t_param_api_info info = {};
    if (!name || !name->name[0] || !describe(x->patcher, name, &info))
        return;
    _dictionary *d = dictionary_new();
    if (!d)
        return;
    dictionary_appendstring(d, VEK_SYM("longname"), info.longname ? info.longname->name : "");
    dictionary_appendstring(d, VEK_SYM("shortname"), info.shortname ? info.shortname->name : "");
    dictionary_appendlong(d, VEK_SYM("type"), info.type);
    dictionary_appendfloat(d, VEK_SYM("min"), info.min);
    dictionary_appendfloat(d, VEK_SYM("max"), info.max);
    symbol *registered = nullptr;
    _dictionary *named = dictobj_register(d, &registered);
    if (!named)
        return;
    if (registered && registered->name[0]) {
        // The extra reference keeps the dictionary alive while receivers run, whatever they do
        // with the name. The name is given up right after, so a receiver has to look it up before
        // outlet_anything returns.
        _dictionary *held = dictobj_findregistered_retain(registered);
        atom a;
        atom_setsym(&a, registered);
        outlet_anything(x->out, _sym->s_dictionary, 1, &a);
        if (held)
            dictobj_release(held);
    }
    dictobj_unregister(named);
    object_release(named);   /* freed here unless a receiver kept it */
}

// One request to the owner yields both the normalised and the real value, and the flag picks which
// is answered. Every failure, from a missing hub to a failed answer, becomes VEK_ERR_GENERIC.
t_vek_err value_of(void *patcher, symbol *name, bool normalised, long *ac, atom **av)
{
    t_param_api_info info = {};
    if (!ac || !av || !describe(patcher, name, &info) || !info.owner)
        return VEK_ERR_GENERIC;
    double n = 0, r = 0;
    if (object_parameter_value_set(info.owner, PARAM_REQUEST_GET, &n, &r, 0) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    return atom_answer_float(ac, av, normalised ? n : r) == VEK_ERR_NONE ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

} // namespace

VEK_BEGIN_C

void parameter_api_init(void)
{
    if (s_api_class)
        return;
    vekclass *c = class_new("param.api", (method)param_api_new, nullptr, sizeof(t_param_api), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)param_api_getinfo_msg, "getinfo", ATOM_GIMME, 0);
    class_register(_sym->s_box, c);
    s_api_class = c;
}

t_vek_err parameter_api_getinfo(void *patcher, symbol *name, t_param_api_info *info)
{
    void *hub = hub_of(patcher);
    if (!hub || !info)
        return VEK_ERR_GENERIC;
    // The result travels in a pointer-wide return value, so it is narrowed through an integer of
    // that width; the hub's own error code reaches the caller.
    return (t_vek_err)(t_ptr_int)object_method(hub, VEK_SYM("api_getinfo"), name, info);
}

long parameter_api_verify_paramname(void *patcher, symbol *name)
{
    void *hub = hub_of(patcher);
    return hub ? (long)(t_ptr_int)object_method(hub, VEK_SYM("api_verify_paramname"), name) : 0;
}

void *parameter_api_box_fromparamname(void *patcher, symbol *name)
{
    void *hub = hub_of(patcher);
    return hub ? object_method(hub, VEK_SYM("api_box_fromparamname"), name) : nullptr;
}

// Takes the first atom as a value in the parameter's real units, not normalised; further atoms are
// ignored.
t_vek_err parameter_api_setvalue(void *patcher, symbol *name, long ac, atom *av)
{
    t_param_api_info info = {};
    if (ac < 1 || !av || !describe(patcher, name, &info) || !info.owner)
        return VEK_ERR_GENERIC;
    double v = atom_getfloat(av);
    // Rounds half away from zero on both sides. 2.99999995 gives floor(3.49999995) = 3, which is
    // 0.00000005 away, so 3 is set; 0.3 gives 0, too far off, and stays 0.3. The tolerance is
    // absolute and doesn't grow with the value.
    double nearest = v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
    if (std::fabs(v - nearest) <= 1.1920928955078125e-07)
        v = nearest;
    double n = 0;
    return object_parameter_value_set(info.owner, PARAM_REQUEST_SET_REAL, &n, &v, 0);
}

t_vek_err parameter_api_getvalue(void *patcher, symbol *name, long *ac, atom **av)
{
    return value_of(patcher, name, false, ac, av);
}

t_vek_err parameter_api_getnormalizedvalue(void *patcher, symbol *name, long *ac, atom **av)
{
    return value_of(patcher, name, true, ac, av);
}

long parameter_api_objectisparameter(void *o) { return numeric_parameter(o) ? 1 : 0; }

long parameter_api_objectismappable(void *box, long allowcandidates)
{
    void *o = object_of(box);
    if (!o)
        return 0;
    // Starts at 1 because an object without a stored setting counts as mappable; only a stored 0,
    // as object_parameter_init_flags leaves for some objects, rules it out before the parameter
    // itself is looked at.
    t_atom_long mappable = 1;
    if (object_obex_lookuplong(o, s_ps->parameter_mappable, &mappable) == VEK_ERR_NONE && mappable == 0)
        return 0;
    if (numeric_parameter(o))
        return 1;
    // A candidate has the parameter_enable attribute, switched off, and a range to map onto.
    return allowcandidates && object_attr_get(o, s_ps->parameter_enable) &&
                   !object_attr_getlong(o, s_ps->parameter_enable) && object_attr_getlong(o, s_ps->parameter_hasminmax)
               ? 1
               : 0;
}

long parameter_api_getparameterenablestate(void *box)
{
    void *o = object_of(box);
    if (!o)
        return 0;
    // An invisible parameter_enable can't be switched by the user, which tells state 1 from state
    // 3.
    if (numeric_parameter(o))
        return object_attr_getinvisible(o, s_ps->parameter_enable) ? 1 : 3;
    return object_attr_get(o, s_ps->parameter_enable) && object_attr_getlong(o, s_ps->parameter_hasminmax) ? 2 : 0;
}

symbol *parameter_api_getparamname(void *o)
{
    t_param_object *x = numeric_parameter(o);
    return x ? x->parameter_longname : nullptr;
}

VEK_END_C
