/* The "valueof" attribute of a parameter-enabled object, and the twins of
 * its settings on the object's class.
 *
 * "valueof" is an attribute object of the class "attr_param": as an
 * attribute of its owner it reads and writes the owner's value for the
 * parameter system (paramload.cpp), and as an object its own attributes are
 * the parameter settings again ("parameter_longname", "parameter_range",
 * ...), whose accessors forward to the owner's parameter data object. Those
 * marked "save" travel with the box under "saved_attribute_attributes".
 *
 * The twins: a parameter-capable class gets a copy of each shown setting
 * named with one more leading underscore ("_parameter_order"), category
 * "Parameter", invisible until the object's parameter mode is on; reading
 * or writing one reads or writes the setting on "valueof". The inspector
 * shows the twins. Main thread only. */
#ifndef VEK_PARAMETERS_CORE_ATTRPARAM_H
#define VEK_PARAMETERS_CORE_ATTRPARAM_H
#include "kernel/attr.h"

typedef struct _attr_param {
    _attr a;
    object *owner;   /* the object whose parameter it serves */
} t_attr_param;

VEK_BEGIN_C
VEK_API extern vekclass *attr_param_class;

/* The settings' twins, once: the start-up step. */
VEK_API void attr_param_init(void);
/* Registers the class "attr_param" in "nobox", once; the class lookup runs
 * it at first use (null attr_param_class until then: no such objects yet). */
VEK_API void attr_param_initclass(void);
/* An attribute object of the class for owner, with the settings every
 * "valueof" carries. */
VEK_API t_attr_param *attr_param_new(object *owner, symbol *name, symbol *type, long flags, method get, method set);

/* The twins and "annotation_name" on a parameter-capable class; -1 when
 * "attr_param" is not registered. */
VEK_API t_vek_err class_parameter_dummy_attr_init(vekclass *c);
VEK_API t_vek_err class_parameter_add_dummy_attr(vekclass *c, vekclass *attrparam, symbol *name);
/* Shows the twins the parameter's type offers; hides every twin again. */
VEK_API void object_parameter_enable_dummy_attrs(void *o);
VEK_API void object_parameter_disable_dummy_attrs(void *o);
VEK_API t_vek_err object_parameter_dummy_attr_get(void *o, void *attr, long *ac, atom **av);
VEK_API t_vek_err object_parameter_dummy_attr_set(void *o, void *attr, long ac, atom *av);
VEK_API t_vek_err object_annotation_name_get(void *o, void *attr, long *ac, atom **av);
VEK_API t_vek_err object_annotation_name_set(void *o, void *attr, long ac, atom *av);
VEK_END_C

#ifdef __cplusplus
#include <string>
/* "parameter_path": the box ids from the outermost patcher down
 * ("obj-5.2::obj-9::obj-3", an instance of a multi-instance box with its
 * number), at most 2047 bytes; empty without a parameter or a box id. The
 * holders of the last patcher asked are kept in kept, when given, for a
 * walk over many parameters. */
struct attr_param_paths {
    void *patcher = nullptr;
    bool known = false;
    std::string holders;
};
symbol *attr_param_path(void *valueof, attr_param_paths *kept = nullptr);
/* The boxes holding patcher, outermost first, each followed by "::"; false
 * (reported against owner) when a holder has no id. */
bool attr_param_holders(void *patcher, object *owner, std::string &out);
#endif
#endif
