/* How a box class takes part in the parameter system: what registration
 * adds to a parameter-capable class ("parameter_enable", order 5, and
 * "parameter_mappable", order 10, with the twins of the parameter
 * settings), methods whose messages also update the parameter, the initial
 * information an object gives before its parameter exists, and how an
 * object's parameter comes into being when "parameter_enable" turns on and
 * is retired when it turns off.
 *
 * Registration and the switch of parameter mode run on the main thread; the
 * default wrappers of class_parameter_addmethod run on whatever thread the
 * message arrives on and read the class's method records under one lock. */
#ifndef VEK_PARAMETERS_CORE_PARAMCLASS_H
#define VEK_PARAMETERS_CORE_PARAMCLASS_H
#include "kernel/types.h"

enum {
    PARAM_METHOD_PRE = 1,
    PARAM_METHOD_POST = 2,
    PARAM_METHOD_OWN = 4,      /* the first extra argument is the function the class calls */
    PARAM_METHOD_PLAIN = 0x8000
};

VEK_BEGIN_C
VEK_API t_vek_err class_parameter_init(vekclass *c);
/* Adds selector to the class; the extra arguments are the functions the
 * flags name (the class's own, the pre- and the post-method), then up to
 * seven argument types ended by 0. -2 for a null class. */
VEK_API t_vek_err class_parameter_addmethod(vekclass *c, method fn, const char *selector, long flags, ...);
VEK_API void parameter_get_methods(vekclass *c, symbol *selector, long enabled, method *real, method *pre,
                                   method *post);
VEK_API t_vek_err parameter_default_int(void *o, t_atom_long value);
VEK_API t_vek_err parameter_default_float(void *o, double value);
VEK_API t_vek_err parameter_default_anything(void *o, symbol *s, long ac, atom *av);
VEK_API void *class_parameter_register_default_color(vekclass *c, symbol *attrname, symbol *colorname);

VEK_API t_vek_err object_parameter_init_flags(void *o, long type, long flags);
VEK_API t_vek_err object_parameter_alloc(void *o);
VEK_API t_vek_err object_parameter_init(void *o, long type);
VEK_API t_vek_err object_parameter_dictionary_process(void *o, _dictionary *d);
/* The teardown when parameter mode turns off: twins hidden, ties undone,
 * "valueof" deleted. */
VEK_API t_vek_err object_parameter_free(void *o);
/* The saved parameter settings of the object (its "saved_attribute_attributes"
 * entry "valueof", taken out for the caller), null when none. */
VEK_API _dictionary *object_parameter_process_obex(void *o);

VEK_API t_vek_err object_parameter_enable_get(void *o, void *attr, long *ac, atom **av);
VEK_API t_vek_err object_parameter_enable_set(void *o, void *attr, long ac, atom *av);
VEK_API t_vek_err object_parameter_mappable_get(void *o, void *attr, long *ac, atom **av);
VEK_API t_vek_err object_parameter_mappable_set(void *o, void *attr, long ac, atom *av);
VEK_END_C
#endif
