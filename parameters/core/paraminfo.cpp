/* Parameter attributes by info code: an enabled object's parameter, and a
 * class's parameter defaults kept in its prototype dictionary under
 * "##parameter_prototype##", which a new parameter of the class starts from. */
#include "parameters/core/paramobject_private.h"

using namespace vekparam;

namespace vekparam {

// Looks for the defaults dictionary inside the class's prototype and, with create set, appends an
// empty one when there is none. Reading callers pass false, so a query never adds anything to the
// class. Null comes back for a null class or a class without a prototype.
_dictionary *class_parameter_prototype(vekclass *c, bool create)
{
    _dictionary *proto = c ? dictionary_prototypefromclass(c) : nullptr;
    if (!proto)
        return nullptr;
    object *pp = nullptr;
    if (dictionary_getdictionary(proto, s_ps->parameter_prototype, &pp) == VEK_ERR_NONE && pp)
        return (_dictionary *)pp;
    if (!create)
        return nullptr;
    _dictionary *fresh = dictionary_new();
    if (fresh)
        dictionary_appenddictionary(proto, s_ps->parameter_prototype, (object *)fresh);
    return fresh;
}

} // namespace vekparam

namespace {

const long kDeviceStateCode = 35;

} // namespace

VEK_BEGIN_C

t_vek_err object_parameter_setinfo(void *o, long code, long argc, atom *argv)
{
    if (code == kDeviceStateCode || !o || argc <= 0 || !argv || !object_parameter_enabled(o))
        return VEK_ERR_GENERIC;
    t_param_object *x = object_parameter_get(o);
    symbol *name = object_parameter_type2symbol(code);
    if (!x || !name->name[0] || !object_attr_get(x, name))
        return VEK_ERR_GENERIC;
    // A read-only setting is left as it is and reported as success, so the caller cannot tell this
    // case from a completed write.
    if (object_attr_attr_getlong(x, name, VEK_SYM("readonly")))
        return VEK_ERR_NONE;
    return object_attr_setvalueof(x, name, argc, argv);
}

t_vek_err class_parameter_setinfo(vekclass *c, long code, long argc, atom *argv)
{
    symbol *name = object_parameter_type2symbol(code);
    if (!name->name[0] || argc <= 0 || !argv)
        return VEK_ERR_GENERIC;
    _dictionary *pp = class_parameter_prototype(c, true);
    if (!pp)
        return VEK_ERR_GENERIC;
    // The old entry goes first, so the new value replaces it whole whether it is one atom or a
    // list.
    dictionary_deleteentry(pp, name);
    return argc == 1 ? dictionary_appendatom(pp, name, argv) : dictionary_appendatoms(pp, name, argc, argv);
}

t_vek_err class_parameter_getinfo(vekclass *c, long code, long *argc, atom **argv)
{
    symbol *name = object_parameter_type2symbol(code);
    _dictionary *pp = name->name[0] ? class_parameter_prototype(c, false) : nullptr;
    if (!pp)
        return VEK_ERR_GENERIC;
    return dictionary_copyatoms(pp, name, argc, argv);
}

t_vek_err object_parameter_current_to_initial(void *o)
{
    if (!o)
        return VEK_ERR_NONE;
    if (!object_parameter_enabled(o))
        return VEK_ERR_GENERIC;
    t_param_object *x = object_parameter_get(o);
    object *valueof = x ? param_object_get_valueof(x) : nullptr;
    long ac = 0;
    atom *av = nullptr;
    // The owner's present value is copied into the initial value only when the owner answers with
    // at least one atom. On an error or an empty answer the initial value stays as it was, while
    // the attribute is still touched below and the result is still no error.
    if (valueof && object_getvalueof(o, &ac, &av) == VEK_ERR_NONE && ac > 0)
        object_attr_setvalueof(valueof, s_ps->parameter_initial, ac, av);
    sysmem_freeptr(av);
    if (object_attr_get(o, s_ps->_parameter_initial))
        object_attr_touch(o, s_ps->_parameter_initial);
    return VEK_ERR_NONE;
}

VEK_END_C
