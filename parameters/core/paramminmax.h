/* How a class's own range (a slider's minimum and maximum, a menu's size,
 * a toggle's two states) follows the parameter range and back.
 *
 * class_parameter_mappable adds two hidden class attributes:
 * "##parameter_hasminmax##" (whether the object has a range now) and
 * "##parameter_minmax##" (the object's range as two numbers), and may put
 * setters of its own on the object's range attributes, which pass each
 * change on to the parameter. A range set on the parameter is offered to
 * the object, which may keep something else; the parameter then takes
 * what the object kept. The object's extension-store mark
 * "##parameter_minmax_setting##" stops an exchange from re-entering. */
#ifndef VEK_PARAMETERS_CORE_PARAMMINMAX_H
#define VEK_PARAMETERS_CORE_PARAMMINMAX_H
#include "kernel/types.h"

enum {
    PARAM_MAPPABLE_KIND_MASK = 0xF,
    PARAM_MAPPABLE_OVERRIDE = 0x10,      /* an override is declared */
    PARAM_MAPPABLE_NOT_MAPPABLE = 0x1000
};
enum { PARAM_OVERRIDE_MINMAX = 1, PARAM_OVERRIDE_SIZE = 2, PARAM_OVERRIDE_FUNCTIONS = 3 };

typedef char (*param_hasminmax_get_fn)(void *o);
typedef void (*param_hasminmax_set_fn)(void *o, char flag);
typedef t_vek_err (*param_enum_get_fn)(void *o, long *ac, atom **av);
typedef t_vek_err (*param_enum_set_fn)(void *o, long ac, atom *av);
typedef t_vek_err (*param_minmax_get_fn)(void *o, double *min, double *max);
typedef t_vek_err (*param_minmax_set_fn)(void *o, double min, double max);

/* The declaration: nine 64-bit slots. override_a, _b and _c hold, by
 * override kind: 1 the minimum and maximum attribute names (symbols) and
 * the read-only flag; 2 the size attribute's name and the read-only flag;
 * 3 the getter and setter functions and the name of an attribute to
 * watch. The function writes its defaults back. */
typedef struct param_mappable_info {
    t_atom_long mappable_flags;
    t_atom_long override_kind;
    void *override_a;
    void *override_b;
    void *override_c;
    param_hasminmax_get_fn hasminmax_get;
    param_hasminmax_set_fn hasminmax_set;
    param_enum_get_fn enum_get;
    param_enum_set_fn enum_set;
} param_mappable_info;

VEK_BEGIN_C
VEK_API void class_parameter_mappable(vekclass *c, param_mappable_info *info);
VEK_API char object_parameter_hasminmax_true(void *o);
VEK_API char object_parameter_hasminmax_false(void *o);

VEK_API t_vek_err object_parameter_enum_toggle_zeroone(void *o, long *ac, atom **av);
VEK_API t_vek_err object_parameter_enum_toggle_offon(void *o, long *ac, atom **av);

/* Offers a parameter range to the object. outc and outv are what the
 * caller is to use: the given atoms, or (Enum) the object's own list,
 * which the caller frees when it is not the given block. For Float and Int
 * lower and upper may be replaced by the object's values. */
VEK_API t_vek_err object_parameter_minmax_set_fromrange(void *o, long type, atom *lower, atom *upper, long ac,
                                                        atom *av, long *outc, atom **outv);
/* The object's range as a parameter range of the type: two numbers, or
 * the Enum items; a new block. */
VEK_API t_vek_err object_parameter_range_from_minmax(void *o, long type, long *ac, atom **av);
VEK_END_C
#endif
