/* What the parameter data object's source files share: the accessors of
 * its attributes (paramsettings.cpp) that the class declaration
 * (paramobject.cpp) installs, and small helpers. */
#ifndef VEK_PARAMETERS_CORE_PARAMOBJECT_PRIVATE_H
#define VEK_PARAMETERS_CORE_PARAMOBJECT_PRIVATE_H
#include "parameters/core/paramobject.h"
#include "parameters/core/paramsyms.h"
#include "kernel/vek.h"

namespace vekparam {

/* The accessors, named after their attributes (param_object_parameter_
 * <name without "parameter_">_get and _set); plain fields need none. */
#define VEK_PARAM_GETTER(name) \
    t_vek_err param_object_parameter_##name##_get(t_param_object *x, void *attr, long *ac, atom **av);
#define VEK_PARAM_SETTER(name) \
    t_vek_err param_object_parameter_##name##_set(t_param_object *x, void *attr, long ac, atom *av);
#define VEK_PARAM_ACCESSORS(name) VEK_PARAM_GETTER(name) VEK_PARAM_SETTER(name)
VEK_PARAM_ACCESSORS(mmin)
VEK_PARAM_ACCESSORS(mmax)
VEK_PARAM_ACCESSORS(vekval)
VEK_PARAM_ACCESSORS(enum)
VEK_PARAM_ACCESSORS(enum_icons)
VEK_PARAM_ACCESSORS(range)
VEK_PARAM_ACCESSORS(tarnval)
VEK_PARAM_ACCESSORS(modmode)
VEK_PARAM_ACCESSORS(modrange)
VEK_PARAM_ACCESSORS(initial)
VEK_PARAM_ACCESSORS(invisible)
VEK_PARAM_ACCESSORS(mapping_index)
VEK_PARAM_GETTER(learning_mode)
VEK_PARAM_SETTER(order)
VEK_PARAM_SETTER(longname)
VEK_PARAM_SETTER(shortname)
VEK_PARAM_SETTER(type)
VEK_PARAM_SETTER(modmin)
VEK_PARAM_SETTER(modmax)
VEK_PARAM_SETTER(initial_enable)
VEK_PARAM_SETTER(unitstyle)
VEK_PARAM_SETTER(steps)
VEK_PARAM_SETTER(units)
VEK_PARAM_SETTER(annotation_name)
VEK_PARAM_SETTER(info)
VEK_PARAM_SETTER(type_enable)
VEK_PARAM_SETTER(fileref_path)
#undef VEK_PARAM_ACCESSORS
#undef VEK_PARAM_SETTER
#undef VEK_PARAM_GETTER
/* "parameter_scriptname" and "parameter_initial_editable": the owner's
 * "valueof" attribute keeps them under the same names. */
t_vek_err valueof_forward_get(t_param_object *x, void *attr, long *ac, atom **av);
t_vek_err valueof_forward_set(t_param_object *x, void *attr, long ac, atom *av);

/* The plain accessors of 32-bit fields, at the attribute's offset. */
t_vek_err int32_get(void *o, void *attr, long *ac, atom **av);
t_vek_err int32_set(void *o, void *attr, long ac, atom *av);

/* Room for n atoms in the caller's places (a new block unless the given
 * one holds them). */
t_vek_err answer_room(long n, long *ac, atom **av);

/* An attribute's value, read into the room here while it fits, else into
 * a block of its own that goes with it. */
struct attrvalue {
    long ac = 0;
    atom *av = nullptr;
    atom room[4];
    attrvalue() = default;
    attrvalue(const attrvalue &) = delete;
    attrvalue &operator=(const attrvalue &) = delete;
    ~attrvalue()
    {
        if (av != room)
            sysmem_freeptr(av);
    }
    /* object_attr_getvalueof's answer: ac and av hold the value when it succeeds */
    t_vek_err read(void *o, symbol *name)
    {
        ac = 4;
        av = room;
        return object_attr_getvalueof(o, name, &ac, &av);
    }
};

/* Rounded half away from zero, saturating at the range of a long. */
long round_half(double v);
/* Truncated toward zero, saturating. */
long trunc_long(double v);

/* The atoms' text as a symbol of at most limit bytes; the empty symbol
 * without atoms. */
symbol *text_symbol(long ac, const atom *av, long limit = 4095);

/* The class's parameter defaults, "##parameter_prototype##" of its
 * prototype dictionary (made when create is set); null without a prototype. */
_dictionary *class_parameter_prototype(vekclass *c, bool create);

/* The owner's twin of a setting: "_" followed by its name. */
symbol *twin_of(symbol *name);
/* Shows o's twins of the settings x's type offers, and "annotation_name":
 * object_parameter_enable_dummy_attrs once its "valueof" and x are known. */
void show_twins(void *o, t_param_object *x);

/* Puts a new blob value in place under blob_lock and frees the previous one. */
void swap_blob(t_param_object *x, _atomarray *fresh);

/* Whether o is a box of a patcher (its class's instances are their own box). */
inline bool is_box(void *o)
{
    return o && object_valid(o) && !object_is_smallheader(o) && class_is_box(object_class(o));
}

/* Flags o's attribute name disabled or not, only when it shows otherwise:
 * an object whose attributes all show as their records say keeps no flag
 * table of its own. */
void set_flag_disabled(void *o, symbol *name, bool disabled);

/* Sets an attribute of the parameter through its accessor. */
inline t_vek_err set_attr(t_param_object *x, symbol *name, long ac, atom *av)
{
    return object_attr_setvalueof(x, name, ac, av);
}
void set_long(t_param_object *x, symbol *name, t_atom_long v);
void set_float(t_param_object *x, symbol *name, double v);
/* The owner's attribute whose change re-derives its range, or null. */
symbol *minmax_watch_of(object *owner);

/* Attaches the parameter to its patcher, registered if it is not yet, and
 * quietly: the patcher is heard only when freed and at load. */
void attach_to_patcher(t_param_object *x, object *patcher);

} // namespace vekparam
#endif
